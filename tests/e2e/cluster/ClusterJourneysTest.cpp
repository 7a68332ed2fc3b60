// Journeys across a local cluster of three nodes, all real processes: redis-server, PostgreSQL,
// three `ludo-server --cluster` nodes and headless game clients, each started by the test and read
// through its output lines with deadlines.
#include <gtest/gtest.h>
#include <poll.h>

#include "../online/Processes.h"
#include "LocalCluster.h"

namespace {

using boost::json::object;
using e2e::Befriend;
using e2e::Client;
using e2e::Str;

constexpr double kSignIn = 30;
constexpr double kMatch = 420;  // a deadline, not a wait: the journeys run side by side
const std::string kTable = "guest;table:Quick:TwoPlayer:1;auto;leave;quit";

std::string Json(const object& o, const char* key) { return boost::json::serialize(o.at(key)); }
bool HasCode(const object& o) { return o.at("code").is_string(); }
bool IsSignIn(const object& o) { return Str(o, "name") == "LoginSplash"; }

class ClusterJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto missing = e2e::LocalCluster::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    dir = e2e::TestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    e2e::ClusterTiming timing;
    timing.entryOrder = {3, 2, 1};  // new players through the entry land on node 3 while it is ready
    cluster = std::make_unique<e2e::LocalCluster>(dir, 3, timing);
  }
  std::unique_ptr<Client> Player(const std::string& name, const std::string& address, const std::string& plan) {
    return std::make_unique<Client>(dir, name, address, plan, cluster->timing().timeScale);
  }
  /// Both clients' results: the same board and the same places.
  static void ExpectSameEnd(Client& a, Client& b) {
    auto endA = a.WaitFor("match_end", kMatch);
    auto endB = b.WaitFor("match_end", kMatch);
    ASSERT_TRUE(endA && endB) << a.Dump() << b.Dump();
    EXPECT_EQ(Str(*endA, "board"), Str(*endB, "board"));
    EXPECT_EQ(Json(*endA, "places"), Json(*endB, "places"));
    EXPECT_EQ(endA->at("places").as_array().size(), 2u);
  }
  std::string dir;
  std::unique_ptr<e2e::LocalCluster> cluster;
};

TEST_F(ClusterJourney, TwoGuestsEnteringThroughDifferentNodesMeetAtOneRandomTableAndPlayToTheResults) {
  auto a = Player("a", cluster->address(1), kTable);
  auto roomA = a->WaitFor("room", kSignIn);
  ASSERT_TRUE(roomA) << a->Dump();
  ASSERT_EQ(cluster->RoomNode(Str(*roomA, "name")), "n1");
  // The second guest asks node 2 with the same filter and is sent to node 1's table.
  auto b = Player("b", cluster->address(2), kTable);
  auto roomB = b->WaitFor("room", kSignIn);
  ASSERT_TRUE(roomB) << b->Dump();
  EXPECT_EQ(Str(*roomB, "name"), Str(*roomA, "name"));
  auto startA = a->WaitFor("match_start", 60);
  auto startB = b->WaitFor("match_start", 60);
  ASSERT_TRUE(startA && startB) << a->Dump() << b->Dump();
  EXPECT_EQ(Json(*startA, "seats"), Json(*startB, "seats"));
  for (const auto& seat : startA->at("seats").as_array())
    EXPECT_NE(std::string(seat.as_string()).rfind("_BOT", 0), 0u) << "two humans, no bot: " << a->Dump();
  ExpectSameEnd(*a, *b);
}

TEST_F(ClusterJourney, APrivateRoomCreatedThroughNodeOneIsJoinedByCodeThroughNodeThreeAndPlayed) {
  auto a =
      Player("a", cluster->address(1), "register:ann@example.com:secret1:Ann;private-create:Quick:1;auto;leave;quit");
  auto room = a->WaitFor("room", 60, HasCode);
  ASSERT_TRUE(room) << a->Dump();
  const std::string code = Str(*room, "code");
  EXPECT_EQ(cluster->RoomNode(Str(*room, "name")), "n1");
  auto b = Player("b", cluster->address(3),
                  "register:bob@example.com:secret2:Bob;private-join:" + code + ";auto;leave;quit");
  auto startA = a->WaitFor("match_start", 60);
  auto startB = b->WaitFor("match_start", 60);
  ASSERT_TRUE(startA && startB) << a->Dump() << b->Dump();
  EXPECT_EQ(Json(*startA, "seats"), Json(*startB, "seats"));
  ExpectSameEnd(*a, *b);
}

std::string FriendStatus(const object& line, const std::string& id) {
  for (const auto& f : line.at("friends").as_array())
    if (Str(f.as_object(), "id") == id) return Str(f.as_object(), "status");
  return "";
}

TEST_F(ClusterJourney, AFriendOnNodeTwoSeesAFriendOnNodeOneComeAndGoAndAcceptsTheInvitation) {
  // Ann plays through node 2, Bo through node 1; each has the other as a friend.
  std::string annId, boId;
  for (auto [name, node, plan, id] : {std::tuple{"ann", 2, "register:ann@example.com:secret1:Ann;quit", &annId},
                                      std::tuple{"bo", 1, "register:bo@example.com:secret2:Bo;quit", &boId}}) {
    Client c(dir, name, cluster->address(node), plan, cluster->timing().timeScale);
    auto in = c.WaitFor("signed_in", kSignIn);
    ASSERT_TRUE(in) << c.Dump();
    *id = Str(*in, "id");
    ASSERT_EQ(c.process().Wait(std::chrono::seconds(30)), 0) << c.Dump();
  }
  ASSERT_TRUE(Befriend(cluster->address(2), "ann@example.com", "secret1", boId));
  ASSERT_TRUE(Befriend(cluster->address(1), "bo@example.com", "secret2", annId));

  // Bo is online through node 1 (his client stays after its plan); Ann looks through node 2.
  auto bo = Player("bo-on", cluster->address(1), "email:bo@example.com:secret2");
  ASSERT_TRUE(bo->WaitFor("signed_in", kSignIn)) << bo->Dump();
  {
    Client ann(dir, "ann-1", cluster->address(2), "email:ann@example.com:secret1;friends;quit");
    auto list = ann.WaitFor("friends", 60);
    ASSERT_TRUE(list) << ann.Dump();
    EXPECT_EQ(FriendStatus(*list, boId), "Online") << ann.Dump();
  }
  bo.reset();  // Bo's client ends: node 1 tells the others
  std::string status;
  for (int look = 0; look < 5 && status != "Offline"; ++look) {
    // Each look is a fresh sign-in through node 2: bounded, in case one came before the news.
    Client ann(dir, "ann-" + std::to_string(look + 2), cluster->address(2),
               "email:ann@example.com:secret1;friends;quit");
    auto list = ann.WaitFor("friends", 60);
    ASSERT_TRUE(list) << ann.Dump();
    status = FriendStatus(*list, boId);
  }
  EXPECT_EQ(status, "Offline");

  // Bo challenges Ann from node 1; Ann, on node 2, accepts and joins his private room on node 1.
  auto ann = Player("ann-in", cluster->address(2), "email:ann@example.com:secret1;accept-invite;auto;leave;quit");
  ASSERT_TRUE(ann->WaitFor("signed_in", kSignIn)) << ann->Dump();
  auto host = Player("bo-in", cluster->address(1),
                     "email:bo@example.com:secret2;challenge:" + annId + ";private-create:Quick:1;auto;leave;quit");
  auto room = host->WaitFor("room", 60, HasCode);
  ASSERT_TRUE(room) << host->Dump();
  EXPECT_EQ(cluster->RoomNode(Str(*room, "name")), "n1");
  auto invitation = ann->WaitFor("invitation", 60);
  ASSERT_TRUE(invitation) << ann->Dump();
  EXPECT_EQ(Str(*invitation, "text"), "Bo invite you to private room.");
  EXPECT_EQ(Str(*invitation, "room"), Str(*room, "code"));
  ExpectSameEnd(*host, *ann);
}

TEST_F(ClusterJourney, ANodeKilledMidMatchSendsItsPlayersToSignInElsewhereAndLeavesTheOthersPlaying) {
  // Players of the doomed node 3 come in through the cluster's entry, which sends every new
  // connection to node 3 while it is ready and to node 2 after (the fixture's entry order).
  auto a1 = Player("a1", cluster->address(1), kTable);
  ASSERT_TRUE(a1->WaitFor("room", kSignIn)) << a1->Dump();
  auto a2 = Player("a2", cluster->address(1), kTable);
  ASSERT_TRUE(a1->WaitFor("match_start", 60) && a2->WaitFor("match_start", 60)) << a1->Dump() << a2->Dump();

  auto b1 = Player("b1", cluster->entry(), kTable);
  auto signed1 = b1->WaitFor("signed_in", kSignIn);
  auto roomB = b1->WaitFor("room", kSignIn);
  ASSERT_TRUE(signed1 && roomB) << b1->Dump();
  ASSERT_EQ(cluster->RoomNode(Str(*roomB, "name")), "n3");
  auto b2 = Player("b2", cluster->entry(), kTable);
  auto signed2 = b2->WaitFor("signed_in", kSignIn);
  ASSERT_TRUE(signed2 && b1->WaitFor("match_start", 60) && b2->WaitFor("match_start", 60)) << b1->Dump() << b2->Dump();

  cluster->Kill(3);
  const auto killed = std::chrono::steady_clock::now();
  // Its rooms leave the directory within its expiry (the last renewal came before the kill).
  const auto expiry = std::chrono::milliseconds(cluster->timing().expiryMs + cluster->timing().heartbeatMs);
  while (!cluster->RoomsOf("n3").empty() &&
         std::chrono::steady_clock::now() < killed + expiry + std::chrono::seconds(1)) {
    pollfd none{-1, 0, 0};
    poll(&none, 0, 50);
  }
  const auto gone = std::chrono::steady_clock::now() - killed;
  EXPECT_TRUE(cluster->RoomsOf("n3").empty());
  EXPECT_LE(gone, expiry + std::chrono::milliseconds(500)) << "the dead node's rooms outlived its expiry";
  EXPECT_FALSE(cluster->RoomNode(Str(*roomB, "name")));

  // Its players are back at the sign-in and sign in again, to the same accounts, on another node.
  for (auto [player, first] : {std::pair{b1.get(), &*signed1}, std::pair{b2.get(), &*signed2}}) {
    ASSERT_TRUE(player->WaitFor("scene", kSignIn, IsSignIn)) << player->Dump();
    // The menu, not a board: no node offers a seat kept on the dead node.
    auto next = player->WaitFor("scene", kSignIn);
    ASSERT_TRUE(next) << player->Dump();
    EXPECT_EQ(Str(*next, "name"), "MenuScene") << player->Dump();
    auto again = player->WaitFor("signed_in", 60);
    ASSERT_TRUE(again) << player->Dump();
    EXPECT_EQ(Str(*again, "id"), Str(*first, "id"));
  }
  // The match on node 1 was not disturbed.
  ExpectSameEnd(*a1, *a2);
}

}  // namespace
