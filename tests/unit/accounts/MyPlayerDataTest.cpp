/*
 * Checks how a player's record behaves as a local cache in front of a profile backend kept in
 * memory. Updates show in the cache at once, while the backend receives just the entries the game
 * itself owns. Purchases go through the writer and wait in the backend until a flush, so a test
 * can look at the record before and after the server's answer.
 */
#include <gtest/gtest.h>

#include "accounts/MyPlayerData.h"
#include "accounts/ProfileWriter.h"
#include "services/InMemoryProfileBackend.h"

using accounts::MyPlayerData;

TEST(MyPlayerDataTest, NewAccountRecords) {
  auto guest = MyPlayerData::InitialUserData(false, 42);
  auto fb = MyPlayerData::InitialUserData(true, 42);
  EXPECT_EQ(guest.size(), 10u);
  EXPECT_EQ(guest.count("PlayerName"), 0u);
  EXPECT_EQ(guest.at("Coins"), "2");
  EXPECT_EQ(fb.at("Coins"), "5");
  EXPECT_EQ(fb.at("AvatarIndex"), "fb");
}

TEST(MyPlayerDataTest, WritesSendTheGamesEntriesAndOnlyCacheTheServersOnes) {
  services::InMemoryProfileBackend backend;
  // The test shares this record with MyPlayerData, so it can later look straight into the cache.
  auto record = std::make_shared<services::UserData>(
      services::UserData{{"Coins", "500"}, {"AvatarIndex", "0"}, {"GamesPlayed", "3"}});
  MyPlayerData data(record, false, &backend);
  data.UpdateUserData({{"Coins", "400"}, {"GamesPlayed", "4"}, {"AvatarIndex", "2"}});
  EXPECT_EQ(data.GetCoins(), 400) << "the cache shows the change at once";
  EXPECT_EQ(data.GetPlayedGamesCount(), 4);
  ASSERT_EQ(backend.writes.size(), 1u);
  EXPECT_EQ(backend.writes[0].data, (services::UserData{{"AvatarIndex", "2"}}))
      << "the server keeps coins and counters";
  EXPECT_EQ(backend.writes[0].permission, services::UserDataPermission::Public);
  // Coins are filtered out of the write, which leaves it empty, and an empty write is not sent.
  data.UpdateUserData({{"Coins", "1"}});
  EXPECT_EQ(backend.writes.size(), 1u) << "nothing left to send";
  data.UpdateUserData({{"LoggedType", "Guest"}});
  EXPECT_EQ(backend.writes.size(), 2u);
  EXPECT_EQ(record->count("LoggedType"), 0u) << "a key new to the cache is sent but not cached";
}

TEST(MyPlayerDataTest, PacksAreBoughtThroughTheServerAndTheCacheTakesItsAnswer) {
  services::InMemoryProfileBackend backend;
  backend.records["LOCAL"] = {{"Coins", "6000"}, {"Chats", ""}, {"Emoji", ""}};
  auto record = std::make_shared<services::UserData>(backend.records["LOCAL"]);
  MyPlayerData data(record, false, &backend);
  accounts::ProfileWriter writer(data);
  // Holds back the server's answers until Flush, so the next checks see the local change alone.
  backend.deferred = true;
  writer.updateBoughtChats(1, 5000);
  EXPECT_EQ(data.GetCoins(), 1000) << "shown at once";
  EXPECT_EQ(data.GetChats(), ";'1'");
  backend.Flush();
  EXPECT_EQ(backend.records["LOCAL"].at("Coins"), "1000");
  writer.UpdateBoughtEmojis(0, 1000);
  backend.Flush();
  EXPECT_EQ(data.GetEmoji(), ";'0'");
  EXPECT_EQ(data.GetCoins(), 0);
  // The server refuses an owned pack: the cache goes back to what it holds.
  writer.updateBoughtChats(1, 5000);
  // The price comes off before the server answers, even below zero: 0 - 5000.
  EXPECT_EQ(data.GetCoins(), -5000);
  backend.Flush();
  backend.Flush();
  EXPECT_EQ(data.GetCoins(), 0);
  EXPECT_EQ(data.GetChats(), ";'1'");
  EXPECT_TRUE(backend.writes.empty()) << "no user-data write carries coins or packs";
}

TEST(MyPlayerDataTest, GettersWithoutARecord) {
  // Without a record the counters fall back to 0 and -1; with an empty record the texts fall back
  // to error words, spelled differently per getter.
  MyPlayerData none;
  EXPECT_EQ(none.GetCoins(), 0);
  EXPECT_EQ(none.GetPlayedGamesCount(), -1);
  MyPlayerData empty(std::make_shared<services::UserData>(), false);
  EXPECT_EQ(empty.GetPlayerName(), "Error");
  EXPECT_EQ(empty.GetEmoji(), "error");
}
