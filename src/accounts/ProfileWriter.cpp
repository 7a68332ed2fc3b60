#include "accounts/ProfileWriter.h"

namespace accounts {

void ProfileWriter::addCoinsRequest(int count) {
  data.UpdateUserData({{MyPlayerData::CoinsKey, std::to_string(data.GetCoins() + count)}});
}

void ProfileWriter::updateBoughtChats(int index) {
  data.UpdateUserData({{MyPlayerData::ChatsKey, data.GetChats() + ";'" + std::to_string(index) + "'"}});
}

void ProfileWriter::UpdateBoughtEmojis(int index) {
  data.UpdateUserData({{MyPlayerData::EmojiKey, data.GetEmoji() + ";'" + std::to_string(index) + "'"}});
}

void ProfileWriter::setInitNewAccountData(bool fb) {
  data.UpdateUserData(MyPlayerData::InitialUserData(fb, MyPlayerData::UtcNowTicks()));
}

}  // namespace accounts
