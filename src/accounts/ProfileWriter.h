#pragma once
#include "accounts/MyPlayerData.h"

namespace accounts {

/// The small profile writes the rest of the game calls (coins, bought packs, a new account's record).
/// Each one is a read-modify-write on the cached record, sent whole, not awaited.
class ProfileWriter {
 public:
  explicit ProfileWriter(MyPlayerData& target) : data(target) {}
  /// "Coins" = cached coins + count (count is negative for purchases; callers check the price first).
  void addCoinsRequest(int count);
  /// Appends ;'index' to "Chats".
  void updateBoughtChats(int index);
  /// Appends ;'index' to "Emoji".
  void UpdateBoughtEmojis(int index);
  /// Writes the record of a new account.
  void setInitNewAccountData(bool fb);

 private:
  MyPlayerData& data;
};

}  // namespace accounts
