#include "server/backend/WalletApi.h"

#include <sodium.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "protocol/BackendMessages.h"
#include "protocol/Economy.h"
#include "protocol/WalletMessages.h"
#include "protocol/VideoRewardMessages.h"
#include "server/backend/ProfileClock.h"
#include "server/backend/VideoRewards.h"
#include "server/core/Crypto.h"
#include "server/core/Log.h"

namespace ludo::server {

namespace json = boost::json;
namespace eco = protocol::economy;
namespace wal = protocol::wallet;
using protocol::ErrorCode;
using protocol::MakeError;

namespace {

template <class T>
json::object ToObject(const T& message) {
  json::object o;
  wal::Write(o, message);
  return o;
}

// A wrong type or missing field is noted in the reader rather than thrown, so ok() has to be asked
// before the message is used.
template <class T>
Result<T> Decode(const std::string& body) {
  auto object = protocol::ParseJsonObject(body);
  if (!object) return object.error();
  T message;
  protocol::ObjectReader reader(*object);
  wal::Read(reader, message);
  if (!reader.ok()) return reader.error();
  return message;
}

/// The stored answer of an operation as its JSON object, with the balance it left.
WalletApi::Answer Answered(const Result<WalletResult>& r) {
  if (!r) return r.error();
  auto o = protocol::ParseJsonObject(r->answer);
  if (!o) return MakeError(ErrorCode::Internal, "stored answer unreadable");
  return *o;
}

// The number of possible draws. It must be above zero and fit 32 bits, since the spin casts it for
// randombytes_uniform.
std::int64_t TotalWeight() {
  std::int64_t sum = 0;
  for (const auto& s : eco::kWheelSectors) sum += s.weight;
  return sum;
}

}  // namespace

// Walks the sectors, adding up weights until the sum reaches r. With weights 5, 3 and 2, draws 1
// to 5 give sector 0, 6 to 8 give sector 1, and 9 and 10 give sector 2. A draw above the sum falls
// back to sector 0.
int WheelSectorFor(std::int64_t r) {
  std::int64_t running = 0;
  for (std::size_t i = 0; i < eco::kWheelSectors.size(); ++i) {
    running += eco::kWheelSectors[i].weight;
    if (running >= r) return static_cast<int>(i);
  }
  return 0;
}

std::optional<WalletApi::Answer> WalletApi::Handle(const std::string& op, const std::string& self,
                                                   const std::string& body) {
  if (op == wal::kSpinFortuneWheel) return SpinFortuneWheel(self, body);
  if (op == wal::kBuyPack) return BuyPack(self, body);
  if (op == wal::kPurchaseStoreProduct) return PurchaseStoreProduct(self, body);
  if (op == wal::kRedeemStoreReceipt) return RedeemStoreReceipt(self, body);
  if (op == wal::kGetWebApiToken) return GetWebApiToken(self, body);
  if (op == protocol::video::kCompleteRewardedVideo) return VideoRewards(context_).CompleteRewardedVideo(self);
  if (op == protocol::video::kClaimVideoReward) return VideoRewards(context_).ClaimVideoReward(self, body);
  return std::nullopt;
}

WalletApi::Answer WalletApi::SpinFortuneWheel(const std::string& self, const std::string& body) {
  auto req = Decode<wal::SpinRequest>(body);
  if (!req) return req.error();
  if (req->requestId.empty()) return MakeError(ErrorCode::InvalidRequest, "a spin needs a RequestId");
  // The draw is made before the transaction; a retry answers the stored sector, not this one.
  // r runs over 1..sum, so a sector of weight w wins w of sum draws (the game's wheel draws alike).
  std::int64_t r = 1 + randombytes_uniform(static_cast<std::uint32_t>(TotalWeight()));
  int sector = WheelSectorFor(r);
  auto result = context_.store.ApplyWalletChange(
      self, "spin:" + req->requestId, [&](const WalletState& s) -> Result<WalletChange> {
        WalletChange c;
        wal::SpinResult out;
        out.sector = sector;
        out.reward = eco::kWheelSectors[sector].reward;
        out.free = req->free;
        auto last = s.userData.find("FortuneWheelLastFreeTime");
        out.lastFreeTime = last == s.userData.end() ? "" : last->second;
        std::string reference = "spin " + req->requestId;
        if (req->free) {
          // An account with no stored time gets its free spin at once. An unreadable time becomes
          // tick 0, far before 1970, so the spin counts as due as well.
          std::int64_t lastMs = last == s.userData.end() ? 0 : UnixMsFromTicks(ParseStoredInt(last->second, 0));
          std::int64_t dueMs = lastMs + eco::kFreeSpinIntervalSeconds * 1000;
          if (last != s.userData.end() && s.nowMs < dueMs)
            return MakeError(ErrorCode::WrongState, "the free spin is due in " +
                                                        std::to_string((dueMs - s.nowMs + 999) / 1000) +
                                                        " seconds; spin for coins or wait");
          // Only a free spin moves this time; a paid spin answers the old one, so it does not
          // delay the next free spin.
          out.lastFreeTime = std::to_string(TicksFromUnixMs(s.nowMs));
          c.userData["FortuneWheelLastFreeTime"] = out.lastFreeTime;
          // The free spin enters its own kind with 0 coins, so both branches put a spin entry
          // before the reward.
          c.deltas.push_back({0, std::string(ledger::kFreeSpin), reference});
        } else {
          c.deltas.push_back({-eco::kWheelTurnCost, std::string(ledger::kPaidSpin), reference});
        }
        c.deltas.push_back({out.reward, std::string(ledger::kSpinReward), reference});
        std::int64_t cost = req->free ? 0 : eco::kWheelTurnCost;
        // Must equal the balance plus the deltas above: from 1000 coins, a cost of 100 and a
        // reward of 250 leave 1150.
        out.coins = s.balance - cost + out.reward;
        c.answer = json::serialize(ToObject(out));
        return c;
      });
  // A replayed result holds the sector of the first request, while the local one is a fresh draw
  // that was never paid, so it is not logged.
  if (result && !result->replayed) LogInfo("wheel spin of account " + self + ": sector " + std::to_string(sector));
  return Answered(result);
}

WalletApi::Answer WalletApi::BuyPack(const std::string& self, const std::string& body) {
  auto req = Decode<wal::BuyPackRequest>(body);
  if (!req) return req.error();
  if (req->requestId.empty()) return MakeError(ErrorCode::InvalidRequest, "a purchase needs a RequestId");
  std::int64_t price = 0;
  // Besides finding the price, these tests limit Kind to two names. Kind is used below as the user
  // data key, so another value would let a request write into an unrelated entry. The index is
  // checked on both ends before it reaches the price table.
  if (req->kind == "Chats" && req->index >= 0 && req->index < static_cast<int>(eco::kChatPrices.size()))
    price = eco::kChatPrices[req->index];
  else if (req->kind == "Emoji" && req->index >= 0 && req->index < static_cast<int>(eco::kEmojiPrices.size()))
    price = eco::kEmojiPrices[req->index];
  else
    return MakeError(ErrorCode::NotFound, "there is no pack " + std::to_string(req->index) + " of kind \"" + req->kind +
                                              "\"; Kind is Chats or Emoji");
  auto result = context_.store.ApplyWalletChange(
      self, "pack:" + req->requestId, [&](const WalletState& s) -> Result<WalletChange> {
        auto it = s.userData.find(req->kind);
        std::string packs = it == s.userData.end() ? "" : it->second;
        // Ownership is tested inside the transaction, so two purchases of one pack under different
        // request ids are not both charged.
        if (eco::PackOwned(packs, req->index)) return MakeError(ErrorCode::AlreadyDone, "this pack is owned already");
        WalletChange c;
        c.deltas.push_back({-price, std::string(ledger::kPackPurchase), req->kind + " " + std::to_string(req->index)});
        // The list grows by one quoted entry for each pack: buying 2 and then 5 gives ";'2';'5'".
        // PackOwned reads this same text, so the format must stay in step with it.
        packs += ";'" + std::to_string(req->index) + "'";
        c.userData[req->kind] = packs;
        c.answer = json::serialize(ToObject(wal::BuyPackResult{s.balance - price, req->kind, packs}));
        return c;
      });
  return Answered(result);
}

namespace {
protocol::Error NoStore() {
  // Its operator turns the stand-in on with --store-stand-in, for tests and demos only.
  return MakeError(ErrorCode::Forbidden, "the store is not available on this server");
}
}  // namespace

WalletApi::Answer WalletApi::PurchaseStoreProduct(const std::string& self, const std::string& body) {
  if (!context_.settings.storeStandIn) return NoStore();
  auto req = Decode<wal::PurchaseRequest>(body);
  if (!req) return req.error();
  if (!eco::CoinsOfProduct(req->productId))
    return MakeError(ErrorCode::NotFound, "the store has no product \"" + req->productId + "\"");
  wal::PurchaseResult out;
  out.transactionId = RandomHex(12);
  out.receipt = context_.signer.Issue(TokenKind::StoreReceipt, self + ":" + req->productId + ":" + out.transactionId,
                                      NowUnix(), 7 * 24 * 3600);
  return ToObject(out);
}

WalletApi::Answer WalletApi::RedeemStoreReceipt(const std::string& self, const std::string& body) {
  // Every receipt is the stand-in's: without it none is credited, even one issued while it was on.
  if (!context_.settings.storeStandIn) return NoStore();
  auto req = Decode<wal::RedeemReceiptRequest>(body);
  if (!req) return req.error();
  auto subject = context_.signer.Verify(TokenKind::StoreReceipt, req->receipt, NowUnix());
  if (!subject) return MakeError(ErrorCode::InvalidToken, "this receipt is not one the store issued");
  std::size_t a = subject->find(':'), b = subject->rfind(':');
  if (a == std::string::npos || a == b) return MakeError(ErrorCode::InvalidToken, "this receipt is unreadable");
  std::string buyer = subject->substr(0, a), product = subject->substr(a + 1, b - a - 1), tx = subject->substr(b + 1);
  if (buyer != self) return MakeError(ErrorCode::NotOwner, "this receipt belongs to another account");
  auto coins = eco::CoinsOfProduct(product);
  if (!coins) return MakeError(ErrorCode::NotFound, "the store has no product \"" + product + "\"");
  auto result = context_.store.ApplyWalletChange(self, "", [&](const WalletState& s) -> Result<WalletChange> {
    WalletChange c;
    c.claims.push_back("receipt:" + tx);
    c.deltas.push_back({*coins, std::string(ledger::kStorePurchase), product + " " + tx});
    c.answer = json::serialize(ToObject(wal::RedeemReceiptResult{s.balance + *coins, *coins, product, true}));
    return c;
  });
  if (!result && result.error().code == ErrorCode::AlreadyDone)
    return MakeError(ErrorCode::AlreadyDone, "this receipt was credited already");
  return Answered(result);
}

WalletApi::Answer WalletApi::GetWebApiToken(const std::string& self, const std::string& body) {
  auto req = Decode<wal::WebTokenRequest>(body);
  if (!req) return req.error();
  // The web user is bound to the account first because the token names the web user's id, not the
  // account's. An empty name falls back to the account id.
  auto user = context_.store.BindWebUser(self, req->name.empty() ? self : req->name, NowUnix());
  if (!user) return user.error();
  return json::object{
      {"token", context_.signer.Issue(TokenKind::WebBearer, user->id, NowUnix(), context_.settings.webTokenSeconds)}};
}

}  // namespace ludo::server
