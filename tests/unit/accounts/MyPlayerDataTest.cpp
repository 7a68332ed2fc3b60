#include "accounts/MyPlayerData.h"

#include <gtest/gtest.h>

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

TEST(MyPlayerDataTest, WritesGoThroughTheBackendAndTheCache) {
  services::InMemoryProfileBackend backend;
  auto record = std::make_shared<services::UserData>(services::UserData{{"Coins", "500"}, {"Chats", ""}, {"Emoji", ""}});
  MyPlayerData data(record, false, &backend);
  accounts::ProfileWriter writer(data);
  writer.addCoinsRequest(-1000);
  EXPECT_EQ(data.GetCoins(), -500);
  writer.updateBoughtChats(3);
  writer.UpdateBoughtEmojis(0);
  writer.updateBoughtChats(3);
  EXPECT_EQ(data.GetChats(), ";'3';'3'");
  EXPECT_EQ(data.GetEmoji(), ";'0'");
  data.UpdateUserData({{"activeWithDrawlID", "9"}});
  EXPECT_EQ(data.GetActiveWithDrawlID(), 0) << "a key new to the cache is sent but not cached";
  ASSERT_EQ(backend.writes.size(), 5u);
  EXPECT_EQ(backend.writes[4].data.at("activeWithDrawlID"), "9");
  EXPECT_EQ(backend.writes[0].permission, services::UserDataPermission::Public);
}

TEST(MyPlayerDataTest, GettersWithoutARecord) {
  MyPlayerData none;
  EXPECT_EQ(none.GetCoins(), 0);
  EXPECT_EQ(none.GetPlayedGamesCount(), -1);
  MyPlayerData empty(std::make_shared<services::UserData>(), false);
  EXPECT_EQ(empty.GetPlayerName(), "Error");
  EXPECT_EQ(empty.GetEmoji(), "error");
}
