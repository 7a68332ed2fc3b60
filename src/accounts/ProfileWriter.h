#pragma once
#include <functional>
#include <string>

#include "accounts/MyPlayerData.h"

namespace accounts {

/// The small profile changes the rest of the game calls. Coins, packs and the other values the
/// server keeps change only through its wallet operations: the cache shows the change at once
/// and takes the server's answer when it arrives; a refusal is logged and the cache reloaded.
class ProfileWriter {
 public:
  explicit ProfileWriter(MyPlayerData& target) : data(target) {}
  /// Buys phrase pack `index` at `price` (the server charges it and appends ;'index' to "Chats").
  void updateBoughtChats(int index, int price);
  /// Buys emoji shop entry `index` at `price` (appends ;'index' to "Emoji").
  void UpdateBoughtEmojis(int index, int price);
  /// Writes the part of a new account's record the game keeps (the avatar); the server writes
  /// the rest, coins included, when the account is made.
  void setInitNewAccountData(bool fb);

 private:
  void BuyPack(const std::string& kind, int index, int price);
  MyPlayerData& data;
};

}  // namespace accounts
