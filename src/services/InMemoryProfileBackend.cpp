#include "services/InMemoryProfileBackend.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "protocol/Economy.h"

namespace services {

void InMemoryProfileBackend::Answer(std::function<void()> fn) {
  if (deferred) {
    held.push_back(std::move(fn));
  } else {
    fn();
  }
}

void InMemoryProfileBackend::Flush() {
  // Taken out before the calls, so a request made from inside a callback waits for the next Flush.
  auto now = std::move(held);
  held.clear();
  for (auto& fn : now) fn();
}

void InMemoryProfileBackend::GetUserData(const std::string& playFabId, std::function<void(const UserData&)> onSuccess,
                                         Failure onFailure) {
  // Logs the id as it was asked for, empty or not, and logs reads that go on to fail as well.
  reads.push_back(playFabId);
  // An empty id reads the signed-in player's own record, as the server does.
  const std::string& id = playFabId.empty() ? signedIn : playFabId;
  if (!failWith.empty()) {
    Answer([onFailure, msg = failWith] {
      if (onFailure) onFailure(msg);
    });
    return;
  }
  auto it = records.find(id);
  // The copy is made now, so an answer held until Flush shows the record as it was at the time of
  // the call. An unknown id succeeds with an empty record.
  UserData copy = it == records.end() ? UserData{} : it->second;
  Answer([onSuccess, copy] {
    if (onSuccess) onSuccess(copy);
  });
}

void InMemoryProfileBackend::UpdateUserData(const UserData& data, UserDataPermission permission,
                                            std::function<void()> onSuccess, Failure onFailure) {
  if (!failWith.empty()) {
    Answer([onFailure, msg = failWith] {
      if (onFailure) onFailure(msg);
    });
    return;
  }
  // Reached only by writes that succeed; refused ones are not logged.
  writes.push_back({signedIn, data, permission});
  auto& record = records[signedIn];
  // Merges key by key: keys that are not in `data` keep their stored values.
  for (const auto& [key, value] : data) record[key] = value;
  Answer([onSuccess] {
    if (onSuccess) onSuccess();
  });
}

namespace eco = ludo::protocol::economy;

namespace {

// A missing, non-numeric or out-of-range value counts as 0, so a new record needs no Coins entry.
// Text after leading digits is ignored: "12x" reads as 12.
std::int64_t StoredInt(const UserData& record, const std::string& key) {
  auto it = record.find(key);
  if (it == record.end()) return 0;
  try {
    return std::stoll(it->second);
  } catch (...) {
    return 0;
  }
}

}  // namespace

// Gives 24 random hex digits. Wallet calls take an equal id for a repeat of the same request, so
// each new purchase needs a fresh one.
std::string NewRequestId() {
  static std::mt19937_64 rng{std::random_device{}()};
  static const char* digits = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 24; ++i) id += digits[rng() % 16];
  return id;
}

// Nothing is remembered for a refusal, so the same request id can be tried again, for instance
// once there are enough coins.
void InMemoryProfileBackend::Refuse(WalletFailure fail, std::string message) {
  Answer([fail, message] {
    if (fail) fail(message);
  });
}

// An empty key means the outcome is not stored: used for repeats, which are stored already, and
// for calls without a request id.
void InMemoryProfileBackend::Answered(const std::string& key, WalletOutcome out, Done ok) {
  if (!key.empty()) answered[key] = out;
  Answer([ok, out] {
    if (ok) ok(out);
  });
}

void InMemoryProfileBackend::SpinFortuneWheel(const std::string& requestId, bool free, Done ok, WalletFailure fail) {
  walletCalls.push_back("SpinFortuneWheel");
  // The prefix keeps the kinds of request apart, so a spin and a pack with the same id do not
  // answer for each other.
  std::string key = "spin:" + requestId;
  // Looked up before `failWith`, so a request that already went through gets its outcome even
  // while failures are switched on.
  if (auto it = answered.find(key); it != answered.end()) return Answered("", it->second, ok);
  if (!failWith.empty()) return Refuse(fail, failWith);
  UserData& record = records[signedIn];
  // Time is counted in units of 100 nanoseconds: microseconds times 10, plus a fixed offset. One
  // second is 10,000,000 units, the factor used in the interval check below.
  std::int64_t now = utcNowTicks ? utcNowTicks()
                                 : 621355968000000000LL + std::chrono::duration_cast<std::chrono::microseconds>(
                                                              std::chrono::system_clock::now().time_since_epoch())
                                                                  .count() *
                                                              10;
  std::int64_t coins = StoredInt(record, "Coins");
  if (free) {
    auto last = record.find("FortuneWheelLastFreeTime");
    // A record without a last free time may spin at once, and so may one exactly at the end of the
    // interval.
    if (last != record.end() &&
        now < StoredInt(record, "FortuneWheelLastFreeTime") + eco::kFreeSpinIntervalSeconds * 10'000'000LL)
      return Refuse(fail, "the free spin is not due yet");
    record["FortuneWheelLastFreeTime"] = std::to_string(now);
  } else {
    // The cost comes off the local balance only; the record gets its coins once the prize is
    // known. The prize is added after this check, so it cannot help to pay for the spin.
    if (coins < eco::kWheelTurnCost) return Refuse(fail, "not enough coins for a paid spin");
    coins -= eco::kWheelTurnCost;
  }
  int sector = nextSector;
  // A `nextSector` outside the wheel asks for a random draw; one inside it fixes the result.
  if (sector < 0 || sector >= static_cast<int>(eco::kWheelSectors.size())) {
    static std::mt19937 rng{std::random_device{}()};
    int sum = 0;
    for (const auto& s : eco::kWheelSectors) sum += s.weight;
    // Weighted draw: the first sector whose running sum reaches r wins. With weights 1, 3, 2 the
    // sum is 6, and r = 4 passes 1 and stops at 1 + 3 = 4, so sector 1 wins, as it does for r = 2
    // and 3.
    int r = std::uniform_int_distribution<int>(1, sum)(rng), running = 0;
    sector = 0;
    for (std::size_t i = 0; i < eco::kWheelSectors.size(); ++i) {
      running += eco::kWheelSectors[i].weight;
      if (running >= r) {
        sector = static_cast<int>(i);
        break;
      }
    }
  }
  WalletOutcome out;
  out.sector = sector;
  out.reward = eco::kWheelSectors[static_cast<std::size_t>(sector)].reward;
  coins += out.reward;
  record["Coins"] = std::to_string(coins);
  out.values["Coins"] = record["Coins"];
  if (free) out.values["FortuneWheelLastFreeTime"] = record["FortuneWheelLastFreeTime"];
  Answered(key, out, ok);
}

void InMemoryProfileBackend::BuyPack(const std::string& requestId, const std::string& kind, int index, Done ok,
                                     WalletFailure fail) {
  walletCalls.push_back("BuyPack");
  std::string key = "pack:" + requestId;
  if (auto it = answered.find(key); it != answered.end()) return Answered("", it->second, ok);
  if (!failWith.empty()) return Refuse(fail, failWith);
  // Stays negative when the kind is unknown or the index is out of range, which the check below
  // turns into a refusal.
  std::int64_t price = -1;
  if (kind == "Chats" && index >= 0 && index < static_cast<int>(eco::kChatPrices.size()))
    price = eco::kChatPrices[static_cast<std::size_t>(index)];
  if (kind == "Emoji" && index >= 0 && index < static_cast<int>(eco::kEmojiPrices.size()))
    price = eco::kEmojiPrices[static_cast<std::size_t>(index)];
  if (price < 0) return Refuse(fail, "there is no such pack");
  UserData& record = records[signedIn];
  if (eco::PackOwned(record[kind], index)) return Refuse(fail, "this pack is owned already");
  std::int64_t coins = StoredInt(record, "Coins");
  if (coins < price) return Refuse(fail, "not enough coins");
  record["Coins"] = std::to_string(coins - price);
  // `kind` is also the record key of the owned packs. Buying packs 1 and 2 from an empty list
  // leaves ;'1';'2' there.
  record[kind] += ";'" + std::to_string(index) + "'";
  WalletOutcome out;
  out.values = {{"Coins", record["Coins"]}, {kind, record[kind]}};
  Answered(key, out, ok);
}

void InMemoryProfileBackend::PurchaseStoreProduct(const std::string& productId, Done ok, WalletFailure fail) {
  walletCalls.push_back("PurchaseStoreProduct");
  if (!failWith.empty()) return Refuse(fail, failWith);
  if (!eco::CoinsOfProduct(productId)) return Refuse(fail, "the store has no such product");
  WalletOutcome out;
  out.receipt = "receipt-" + std::to_string(receipts.size() + 1) + ":" + productId;
  out.testStore = true;  // a stand-in's, as the server's
  receipts.push_back(out.receipt);
  Answered("", out, ok);
}

void InMemoryProfileBackend::RedeemStoreReceipt(const std::string& receipt, Done ok, WalletFailure fail) {
  walletCalls.push_back("RedeemStoreReceipt");
  if (!failWith.empty()) return Refuse(fail, failWith);
  if (std::find(receipts.begin(), receipts.end(), receipt) == receipts.end())
    return Refuse(fail, "this receipt is not one the store issued");
  if (std::find(redeemed.begin(), redeemed.end(), receipt) != redeemed.end())
    return Refuse(fail, "this receipt was credited already");
  // Noted as used before crediting, so each receipt pays once.
  redeemed.push_back(receipt);
  // The product id is everything after the first colon, as PurchaseStoreProduct wrote it.
  auto coins = eco::CoinsOfProduct(receipt.substr(receipt.find(':') + 1)).value_or(0);
  UserData& record = records[signedIn];
  record["Coins"] = std::to_string(StoredInt(record, "Coins") + coins);
  WalletOutcome out;
  out.reward = coins;
  out.values["Coins"] = record["Coins"];
  Answered("", out, ok);
}

void InMemoryProfileBackend::GetWebApiToken(const std::string& name, Done ok, WalletFailure fail) {
  walletCalls.push_back("GetWebApiToken");
  if (!failWith.empty()) return Refuse(fail, failWith);
  WalletOutcome out;
  out.token = "web-token-" + signedIn;
  Answered("", out, ok);
}

}  // namespace services
