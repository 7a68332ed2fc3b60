#include "accounts/MyPlayerData.h"

#include <chrono>
#include <cstdlib>

#include "accounts/StaticStrings.h"
#include "engine/Log.h"
#include "protocol/ServerOwnedKeys.h"

namespace accounts {

// A function-local static is built on first use, so the hook can be installed at any point of
// start-up. It is empty until then, which is why the constructor tests it.
std::function<void(const MyPlayerData&)>& MyPlayerData::PublishMine() {
  static std::function<void(const MyPlayerData&)> hook;
  return hook;
}

// The hook runs inside the constructor, but after the record has been stored, so the getters
// already work for it.
MyPlayerData::MyPlayerData(std::shared_ptr<services::UserData> record, bool myData, services::ProfileBackend* backend)
    : backend(backend), data(std::move(record)) {
  if (myData && PublishMine()) PublishMine()(*this);
}

namespace {

// Decimal integer with optional surrounding white space and sign; a value that is not a number
// (not something this game writes) reads as 0 rather than failing.
int ParseInt(const std::string& text) {
  // Trailing text is ignored, so "12abc" reads as 12. The limits below make "3000000000" read as
  // 2147483647 whether long has 32 or 64 bits.
  const char* begin = text.c_str();
  char* end = nullptr;
  long value = std::strtol(begin, &end, 10);
  if (end == begin) return 0;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int>(value);
}

}  // namespace

// `absent` covers a missing map and a missing key; a key whose text is no number gives 0 instead.
int MyPlayerData::IntOf(const std::string& key, int absent) const {
  if (!data) return absent;
  auto it = data->find(key);
  return it == data->end() ? absent : ParseInt(it->second);
}

std::string MyPlayerData::TextOf(const std::string& key, const std::string& absent) const {
  if (!data) return absent;
  auto it = data->find(key);
  return it == data->end() ? absent : it->second;
}

int MyPlayerData::GetCoins() const { return IntOf(CoinsKey, 0); }
int MyPlayerData::GetActiveWithDrawlID() const { return IntOf(activeWithDrawlID, 0); }
// The counters are present in every record the sign-in flow accepts; a record without them reads 0.
int MyPlayerData::GetTotalEarnings() const { return IntOf(TotalEarningsKey, 0); }
int MyPlayerData::GetTwoPlayerWins() const { return IntOf(TwoPlayerWinsKey, 0); }
int MyPlayerData::GetFourPlayerWins() const { return IntOf(FourPlayerWinsKey, 0); }
int MyPlayerData::GetPlayedGamesCount() const { return data ? IntOf(GamesPlayedKey, 0) : -1; }
std::string MyPlayerData::GetAvatarIndex() const { return TextOf(AvatarIndexKey, "0"); }
std::string MyPlayerData::GetChats() const { return TextOf(ChatsKey, ""); }
std::string MyPlayerData::GetEmoji() const { return TextOf(EmojiKey, "error"); }
std::string MyPlayerData::GetPlayerName() const { return TextOf(PlayerName, "Error"); }

// Until the record gains the key, each call returns the time of that call.
std::string MyPlayerData::GetLastFortuneTime() {
  if (data) {
    auto it = data->find(FortuneWheelLastFreeKey);
    if (it != data->end()) return it->second;
  }
  std::string now = std::to_string(UtcNowTicks());
  // The key is new to this record, so the write reaches the backend but not the cache.
  UpdateUserData({{FortuneWheelLastFreeKey, now}});
  return now;
}

// The cache changes at once, before the backend answers, and a failed write is only logged, not
// rolled back.
void MyPlayerData::UpdateUserData(const services::UserData& changes) {
  if (data) {
    for (const auto& [key, value] : changes) {
      auto it = data->find(key);
      if (it != data->end()) it->second = value;
    }
  }
  // Coins, counters, packs and the wheel's time are the server's: it changes them itself (the
  // match settlement, the wheel, the shop, redemption), so the cache shows them and only the
  // game's own entries are sent.
  services::UserData sent = GameOwned(changes);
  // A change made only of server-owned keys stops here, having touched just the cache.
  if (sent.empty()) return;
  if (!backend) {
    engine::Log::Info("Data updated error no backend");
    return;
  }
  backend->UpdateUserData(
      sent, services::UserDataPermission::Public, [] {},
      [](const std::string& message) { engine::Log::Info("Data updated error " + message); });
}

services::UserData MyPlayerData::GameOwned(const services::UserData& changes) {
  services::UserData out;
  for (const auto& [key, value] : changes)
    if (!ludo::protocol::IsServerOwnedKey(key)) out[key] = value;
  return out;
}

void MyPlayerData::TakeServerValues(const services::UserData& values) { TakeServerValues(data, values); }

void MyPlayerData::TakeServerValues(const std::weak_ptr<services::UserData>& record, const services::UserData& values) {
  // The lock keeps the map alive during the loop. Every object sharing this map sees the new
  // values.
  auto map = record.lock();
  if (!map) return;
  for (const auto& [key, value] : values) (*map)[key] = value;
}

void MyPlayerData::Resync(services::ProfileBackend* backend, const std::weak_ptr<services::UserData>& record) {
  if (!backend || !record.lock()) return;
  backend->GetUserData(
      "",
      [record](const services::UserData& fresh) {
        // Only server-owned keys are copied, so the reload cannot overwrite a game entry whose own
        // write may still be on its way. Keys missing from the answer keep their cached value.
        services::UserData kept;
        for (std::string_view key : ludo::protocol::kServerOwnedKeys)
          if (auto it = fresh.find(std::string(key)); it != fresh.end()) kept[it->first] = it->second;
        TakeServerValues(record, kept);
      },
      [](const std::string& message) { engine::Log::Info("Data updated error " + message); });
}

// Chats and Emoji start empty but present, because UpdateUserData replaces only keys the cached
// record already has.
services::UserData MyPlayerData::InitialUserData(bool fb, int64_t nowTicks) {
  return {
      {TotalEarningsKey, "0"},
      {ChatsKey, ""},
      {EmojiKey, ""},
      {CoinsKey,
       std::to_string(fb ? state::StaticStrings::initCoinsCountFacebook : state::StaticStrings::initCoinsCountGuest)},
      {AvatarIndexKey, fb ? "fb" : "0"},
      {GamesPlayedKey, "0"},
      {TwoPlayerWinsKey, "0"},
      {FourPlayerWinsKey, "0"},
      {TitleFirstLoginKey, "1"},
      {FortuneWheelLastFreeKey, std::to_string(nowTicks)},
  };
}

int64_t MyPlayerData::UtcNowTicks() {
  using namespace std::chrono;
  // This is 719162 days, from 0001-01-01 to 1970-01-01, times 864000000000 ticks a day. One second
  // after the epoch adds 10000000.
  constexpr int64_t kTicksAtUnixEpoch = 621355968000000000LL;
  auto hundredNs = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
  return kTicksAtUnixEpoch + hundredNs;
}

}  // namespace accounts
