#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "services/ProfileBackend.h"
#include "services/UserData.h"

namespace accounts {

/// The cached copy of one player's profile record with typed getters, and the write that keeps the
/// cache and the backend in step. The signed-in player's copy is shared through the game state.
class MyPlayerData {
 public:
  static inline const std::string TitleFirstLoginKey = "TitleFirstLogin";
  static inline const std::string TotalEarningsKey = "TotalEarnings";
  static inline const std::string GamesPlayedKey = "GamesPlayed";
  static inline const std::string TwoPlayerWinsKey = "TwoPlayerWins";
  static inline const std::string FourPlayerWinsKey = "FourPlayerWins";
  static inline const std::string PlayerName = "PlayerName";
  static inline const std::string CoinsKey = "Coins";
  static inline const std::string ChatsKey = "Chats";
  static inline const std::string EmojiKey = "Emoji";
  static inline const std::string AvatarIndexKey = "AvatarIndex";
  static inline const std::string FortuneWheelLastFreeKey = "FortuneWheelLastFreeTime";
  static inline const std::string activeWithDrawlID = "activeWithDrawlID";

  /// Called with the new object whenever a record is taken as the local player's own
  /// (MyPlayerData(data, true)); the game state installs it to publish the player's name and avatar.
  static std::function<void(const MyPlayerData&)>& PublishMine();

  /// An object without a record map (before the profile is loaded).
  explicit MyPlayerData(services::ProfileBackend* backend = nullptr) : backend(backend) {}
  /// Keeps `record`; when `myData`, publishes the player's look (see PublishMine).
  MyPlayerData(std::shared_ptr<services::UserData> record, bool myData, services::ProfileBackend* backend = nullptr);

  bool hasData() const { return data != nullptr; }
  const services::UserData* record() const { return data.get(); }

  int GetCoins() const;
  int GetActiveWithDrawlID() const;
  int GetTotalEarnings() const;
  int GetTwoPlayerWins() const;
  int GetFourPlayerWins() const;
  /// -1 when the object has no record map.
  int GetPlayedGamesCount() const;
  std::string GetAvatarIndex() const;
  std::string GetChats() const;
  /// "error" when the record has no "Emoji".
  std::string GetEmoji() const;
  /// "Error" when the record has no "PlayerName".
  std::string GetPlayerName() const;
  /// The time of the last free wheel spin in ticks; writes the current time when the key is absent.
  std::string GetLastFortuneTime();

  /// Replaces the cached values of keys the record already has, then sends every entry to the
  /// backend with public permission. Keys the cache lacks are sent but not added to it.
  void UpdateUserData(const services::UserData& changes);

  /// Takes the values the server answered (its balance, packs, wheel time) into the cache, adding
  /// keys the cache lacks: the server keeps them, so its answer is the truth.
  void TakeServerValues(const services::UserData& values);
  /// The same for a record that may be gone by the time an answer arrives.
  static void TakeServerValues(const std::weak_ptr<services::UserData>& record, const services::UserData& values);
  /// Reloads the record and takes the server's values (after a refused or failed wallet call).
  void Resync() { Resync(backend, data); }
  static void Resync(services::ProfileBackend* backend, const std::weak_ptr<services::UserData>& record);
  /// The coin operations of the backend, or nullptr.
  services::WalletBackend* wallet() const { return backend ? backend->Wallet() : nullptr; }
  std::weak_ptr<services::UserData> weakRecord() const { return data; }

  /// The entries of `changes` the game writes itself: all but the ones the server keeps.
  static services::UserData GameOwned(const services::UserData& changes);

  /// The record of a new account (ten entries; no name: sign-in writes it separately).
  static services::UserData InitialUserData(bool fb, int64_t nowTicks);
  /// The current UTC time as 100-nanosecond ticks since 0001-01-01.
  static int64_t UtcNowTicks();

  services::ProfileBackend* backend = nullptr;

 private:
  int IntOf(const std::string& key, int absent) const;
  std::string TextOf(const std::string& key, const std::string& absent) const;
  std::shared_ptr<services::UserData> data;
};

}  // namespace accounts
