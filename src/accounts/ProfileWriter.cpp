/*
 * Both shop purchases run through one path that differs only in the record key, changing the
 * cached record before the wallet request goes out; the new-account write goes through the
 * record's ordinary update instead.
 */
#include "accounts/ProfileWriter.h"

#include "engine/Log.h"

namespace accounts {

void ProfileWriter::updateBoughtChats(int index, int price) { BuyPack(MyPlayerData::ChatsKey, index, price); }

void ProfileWriter::UpdateBoughtEmojis(int index, int price) { BuyPack(MyPlayerData::EmojiKey, index, price); }

void ProfileWriter::BuyPack(const std::string& kind, int index, int price) {
  services::WalletBackend* wallet = data.wallet();
  if (!wallet) {
    engine::Log::Info("Data updated error no backend");
    return;
  }
  // Shown at once, as the shop always did; the server's answer then replaces it.
  std::string packs = (kind == MyPlayerData::ChatsKey ? data.GetChats() : data.GetEmoji());
  // "error" stands for no stored list here; kept, it would become part of the value. Buying index
  // 3 then gives ;'3', while an existing ;'1' grows to ;'1';'3'.
  if (packs == "error") packs.clear();
  data.TakeServerValues({{MyPlayerData::CoinsKey, std::to_string(data.GetCoins() - price)},
                         {kind, packs + ";'" + std::to_string(index) + "'"}});
  // The answer may come late, so the callbacks hold the record weakly and do not keep it alive.
  std::weak_ptr<services::UserData> record = data.weakRecord();
  services::ProfileBackend* backend = data.backend;
  wallet->BuyPack(
      services::NewRequestId(), kind, index,
      [record](const services::WalletOutcome& out) { MyPlayerData::TakeServerValues(record, out.values); },
      [record, backend](const std::string& message) {
        engine::Log::Info("Data updated error " + message);
        // The purchase did not happen: show what the server holds.
        MyPlayerData::Resync(backend, record);
      });
}

void ProfileWriter::setInitNewAccountData(bool fb) {
  // "fb" is a marker, not a table index: RoomMatchmaker::FillOpponentSlot then looks for a picture
  // URL and otherwise shows avatar 0.
  data.UpdateUserData({{MyPlayerData::AvatarIndexKey, fb ? "fb" : "0"}});
}

}  // namespace accounts
