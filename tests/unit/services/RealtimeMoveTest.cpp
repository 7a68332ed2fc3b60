// The realtime client following a cluster's moveToNode: one new connection to the room's node,
// the token it was given, the join asked for there, and nothing else the listeners would notice.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "ScriptedNetIo.h"
#include "protocol/RealtimeMessages.h"
#include "services/net/RealtimeNetClient.h"

namespace services::net {
namespace {

namespace json = boost::json;

using scripted::ScriptedNetIo;

// Writes the callbacks down in the order they come, so one comparison with a list also catches a
// repeated or unexpected one among those overridden here.
struct Heard : RealtimeListener {
  void OnConnectedToMaster() override { lines.push_back("connected"); }
  void OnJoinedRoom() override { lines.push_back("joined"); }
  void OnJoinRandomFailed(int code, const std::string&) override {
    lines.push_back("random failed " + std::to_string(code));
  }
  void OnJoinRoomFailed(int code, const std::string&) override {
    lines.push_back("join failed " + std::to_string(code));
  }
  void OnDisconnected(const std::string& cause) override { lines.push_back("disconnected " + cause); }
  std::vector<std::string> lines;
};

class RealtimeMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<ScriptedNetIo>();
    io = owned.get();
    client = std::make_unique<RealtimeNetClient>(ServerAddress{"10.0.0.1", 7350}, std::move(owned));
    client->AddListener(&heard);
    client->ConnectWithToken("AAAA", "first-token");
    Open(0);
    Say(0, R"({"op":"authOk","userId":"AAAA","nickname":"AAAA","idleTimeoutMs":20000})");
    client->JoinRandomOrCreateRoom({}, 2, RoomCreateOptions{});
  }
  void Open(std::size_t i) { io->channels.at(i)->handlers.onOpen(); }
  void Say(std::size_t i, const std::string& text) { io->channels.at(i)->handlers.onText(text); }
  static std::string Move(const std::string& address, const std::string& node = "") {
    return R"({"op":"moveToNode","room":"r-1","address":")" + address +
           R"(","token":"move-token","rejoin":false,"for":"joinRandomOrCreate")" +
           (node.empty() ? std::string() : R"(,"node":")" + node + R"(")") + "}";
  }
  static std::string Joined() {
    return R"({"op":"joinedRoom","actor":2,"room":{"name":"r-1","isOpen":true,"isVisible":true,"maxPlayers":2,)"
           R"("props":{},"lobbyProps":[],"master":1,"players":[{"actor":1,"nickname":"BBBB","userId":"BBBB"},)"
           R"({"actor":2,"nickname":"AAAA","userId":"AAAA"}]}})";
  }

  ScriptedNetIo* io = nullptr;
  std::unique_ptr<RealtimeNetClient> client;
  Heard heard;
};

TEST_F(RealtimeMoveTest, TheConnectionMovesToTheRoomsNodeWithItsTokenAndJoinsThere) {
  Say(0, Move("10.0.0.2:7351"));
  // The old connection is closed as soon as the move is read, before the new one has opened.
  ASSERT_EQ(io->channels.size(), 2u);
  EXPECT_TRUE(io->channels[0]->closed);
  EXPECT_EQ(io->channels[1]->address.ToString(), "10.0.0.2:7351");
  Open(1);
  EXPECT_EQ(io->channels[1]->Last().at("Token").as_string(), "move-token");
  Say(1, R"({"op":"authOk","userId":"AAAA","nickname":"AAAA","idleTimeoutMs":20000})");
  // The player asked for a random room, but the move has already settled which one, so the join at
  // the new node goes by name.
  json::object join = io->channels[1]->Last();
  EXPECT_EQ(join.at("op").as_string(), "joinRoom");
  EXPECT_EQ(join.at("name").as_string(), "r-1");
  // The old connection closing late changes nothing.
  io->channels[0]->handlers.onClosed("closed by the client");
  Say(1, Joined());
  // Two sign-ins were accepted, yet "connected" is heard once: the second belongs to the move and
  // is not reported.
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"connected", "joined"}));
  EXPECT_TRUE(client->InRoom());
  EXPECT_EQ(client->LocalActorNumber(), 2);
  // A fresh sign-in starts at the first address again.
  client->ConnectWithToken("AAAA", "again");
  EXPECT_EQ(io->channels.back()->address.ToString(), "10.0.0.1:7350");
}

TEST_F(RealtimeMoveTest, AMoveNamingANodeAsksTheEntryForItAndEverySignInAfterAsksForNone) {
  EXPECT_EQ(io->channels[0]->path, "/realtime");
  EXPECT_EQ(io->channels[0]->Last(1).at("v").as_int64(), ludo::protocol::realtime::kProtocolVersion);
  // Behind the cluster's one entry the node's address is the entry's: the node's id picks it.
  Say(0, Move("10.0.0.1:7350", "n3"));
  ASSERT_EQ(io->channels.size(), 2u);
  EXPECT_EQ(io->channels[1]->address.ToString(), "10.0.0.1:7350");
  EXPECT_EQ(io->channels[1]->path, "/realtime?node=n3");
  client->ConnectWithToken("AAAA", "again");
  EXPECT_EQ(io->channels.back()->path, "/realtime");
}

TEST_F(RealtimeMoveTest, AFailedMoveEndsAsTheRequestThatLedToIt) {
  struct Case {
    std::string after;  // what the room's node says after the move
    std::string heard;
  };
  // In the first case the node refuses a joinRoom, but the player had asked for a random join, so
  // that is the failure reported, with code 33 kept. In the second the move's token is refused,
  // which ends the session.
  for (const Case& c :
       {Case{R"({"op":"error","code":33,"error":"RoomFull","message":"full","for":"joinRoom"})", "random failed 33"},
        Case{R"({"op":"error","code":6,"error":"TokenExpired","message":"old","for":"auth"})",
             "disconnected MoveRefused"}}) {
    // Runs again for each case, on top of the run the framework makes, to get a new client and
    // transport.
    SetUp();
    Say(0, Move("10.0.0.2:7351"));
    Open(1);
    // Only the refused join comes after a successful sign-in; the token case fails at the sign-in
    // itself.
    if (c.heard.rfind("random", 0) == 0)
      Say(1, R"({"op":"authOk","userId":"AAAA","nickname":"AAAA","idleTimeoutMs":1})");
    Say(1, c.after);
    EXPECT_EQ(heard.lines.back(), c.heard) << c.after;
    // SetUp does not empty this list, so lines of one case would otherwise stay in front of the
    // next.
    heard.lines.clear();
    io->channels.clear();
  }
  // An address the client cannot use is a lost connection, not a hang.
  SetUp();
  Say(0, Move("no-port"));
  // The failure is heard straight from the message, with no event from a second connection needed.
  EXPECT_EQ(heard.lines.back(), "disconnected MoveFailed");
}

}  // namespace
}  // namespace services::net
