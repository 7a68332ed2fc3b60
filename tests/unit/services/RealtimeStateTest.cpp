// The realtime client's connection states: from each state, what each message of the service (or
// a close of the link) leads to, and what the client then answers about itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScriptedNetIo.h"
#include "protocol/RealtimeMessages.h"
#include "services/net/RealtimeNetClient.h"

namespace services::net {
namespace {

namespace rt = ludo::protocol::realtime;
using scripted::ScriptedNetIo;
using S = RealtimeLinkState;

std::string Text(const rt::ServerMessage& m) { return rt::Encode(m); }
std::string AuthOk() { return Text(rt::AuthOk{"AAAA", "AAAA", 20000}); }
std::string Joined(const std::string& name = "r-1") {
  rt::JoinedRoom joined;
  joined.room.name = name;
  joined.room.maxPlayers = 2;
  joined.room.master = 1;
  joined.room.players = {{1, "BBBB", "BBBB"}, {2, "AAAA", "AAAA"}};
  joined.actor = 2;
  return Text(joined);
}
std::string Seats() {
  rt::SeatsFixed seats;
  seats.matchId = std::string(64, 'm');
  seats.commitment = std::string(64, 'c');
  seats.seats = {{1, "BBBB", "", -1, false}, {2, "AAAA", "", -1, false}};
  return Text(seats);
}
std::string MoveTo() {
  rt::MoveToNode move;
  move.room = "r-1";
  move.address = "10.0.0.2:7351";
  move.token = "move-token";
  move.op = std::string(rt::JoinRandomOrCreate::kOp);
  return Text(move);
}
std::string Refused(std::string_view op, ludo::protocol::ErrorCode code = ludo::protocol::ErrorCode::WrongState) {
  return Text(rt::ErrorMessage{code, "refused", std::string(op)});
}

struct Heard : RealtimeListener {
  void OnConnectedToMaster() override { lines.push_back("master"); }
  void OnJoinedLobby() override { lines.push_back("lobby"); }
  void OnLeftLobby() override { lines.push_back("left lobby"); }
  void OnJoinedRoom() override { lines.push_back("joined"); }
  void OnLeftRoom() override { lines.push_back("left room"); }
  void OnCreatedRoom() override { lines.push_back("created"); }
  void OnDisconnected(const std::string& cause) override { lines.push_back("disconnected " + cause); }
  void OnConnectionInterrupted() override { lines.push_back("interrupted"); }
  void OnConnectionRestored(bool rejoined) override { lines.push_back(rejoined ? "rejoined" : "restored"); }
  std::vector<std::string> lines;
};

/// A client on a scripted transport, brought to one of its states the way the service takes it there.
struct Client {
  explicit Client(S start, bool refereed = true) {
    auto owned = std::make_unique<ScriptedNetIo>();
    io = owned.get();
    client = std::make_unique<RealtimeNetClient>(ServerAddress{"10.0.0.1", 7350}, std::move(owned));
    client->AddListener(&heard);
    client->SetDeviceKey(std::string(64, 'k'));
    if (start != S::Closed) {
      client->ConnectWithToken("AAAA", "session-token");
      io->channels[0]->handlers.onOpen();
    }
    if (start != S::Closed && start != S::Connecting) client->HandleText(AuthOk());
    if (start == S::InLobby) client->HandleText(Text(rt::JoinedLobby{}));
    if (start == S::InRoom || start == S::Returning) {
      client->HandleText(Joined());
      if (refereed) client->HandleText(Seats());
    }
    if (start == S::Returning) io->channels[0]->handlers.onClosed(NetIo::kSilentLinkReason);
    if (start == S::Moving) client->HandleText(MoveTo());
    EXPECT_EQ(client->State(), start) << "the fixture did not reach " << ToString(start);
    heard.lines.clear();
  }
  ScriptedNetIo* io = nullptr;
  std::unique_ptr<RealtimeNetClient> client;
  Heard heard;
};

TEST(RealtimeState, EachMessageLeadsFromEachStateWhereTheServiceMeansIt) {
  struct Case {
    S from;
    const char* what;
    std::function<void(Client&)> happen;
    S to;
    std::vector<std::string> heard;
  };
  auto say = [](std::string text) { return [text](Client& c) { c.client->HandleText(text); }; };
  auto closeLink = [](std::string cause) {
    return [cause](Client& c) { c.io->channels.back()->handlers.onClosed(cause); };
  };
  const std::string shutdown = R"({"op":"disconnected","cause":"ServerShutdown"})";
  const std::vector<Case> cases{
      {S::Closed, "authOk after the session", say(AuthOk()), S::Closed, {}},
      {S::Connecting, "authOk", say(AuthOk()), S::OnMaster, {"master"}},
      {S::Connecting, "joinedRoom before the sign-in", say(Joined()), S::Connecting, {}},
      {S::Connecting, "the auth refused", say(Refused(rt::Auth::kOp)), S::Connecting, {}},
      {S::Connecting,
       "the link closes",
       closeLink(NetIo::kSilentLinkReason),
       S::Closed,
       {std::string("disconnected ") + NetIo::kSilentLinkReason}},
      {S::OnMaster, "joinedLobby", say(Text(rt::JoinedLobby{})), S::InLobby, {"lobby"}},
      {S::OnMaster, "the lobby was joined already", say(Refused(rt::JoinLobby::kOp)), S::InLobby, {"lobby"}},
      {S::OnMaster, "joinedRoom", say(Joined()), S::InRoom, {"joined"}},
      {S::OnMaster, "moveToNode", say(MoveTo()), S::Moving, {}},
      {S::OnMaster, "leftRoom out of a room", say(Text(rt::LeftRoom{})), S::OnMaster, {}},
      {S::OnMaster, "disconnected", say(shutdown), S::Closed, {"disconnected ServerShutdown"}},
      {S::InLobby, "leftLobby", say(Text(rt::LeftLobby{})), S::OnMaster, {"left lobby"}},
      {S::InLobby, "joinedRoom", say(Joined()), S::InRoom, {"left lobby", "joined"}},
      {S::InLobby, "moveToNode", say(MoveTo()), S::Moving, {}},
      {S::InRoom, "leftRoom", say(Text(rt::LeftRoom{})), S::OnMaster, {"left room", "master"}},
      {S::InRoom, "moveToNode while seated", say(MoveTo()), S::InRoom, {}},
      {S::InRoom, "joinedLobby while seated", say(Text(rt::JoinedLobby{})), S::InRoom, {}},
      {S::InRoom, "the lobby refused while seated", say(Refused(rt::JoinLobby::kOp)), S::InRoom, {}},
      {S::InRoom, "a lost link", closeLink("connection lost: reset by the network"), S::Returning, {"interrupted"}},
      {S::InRoom, "a close the service chose", say(shutdown), S::Closed, {"disconnected ServerShutdown"}},
      {S::InRoom,
       "a refused connection",
       closeLink("cannot reach the server: connection refused"),
       S::Closed,
       {"disconnected cannot reach the server: connection refused"}},
      {S::Returning, "joinedRoom of its room", say(Joined()), S::InRoom, {"rejoined"}},
      {S::Returning, "joinedRoom of another room", say(Joined("r-2")), S::Returning, {}},
      {S::Returning,
       "the rejoin refused",
       say(Refused(rt::RejoinRoom::kOp)),
       S::Closed,
       {std::string("disconnected ") + NetIo::kSilentLinkReason}},
      {S::Returning, "moveToNode", say(MoveTo()), S::Closed, {std::string("disconnected ") + NetIo::kSilentLinkReason}},
      {S::Returning, "leftRoom", say(Text(rt::LeftRoom{})), S::OnMaster, {"left room", "master"}},
      {S::Returning, "authOk of an adopted attempt", say(AuthOk()), S::Returning, {}},
      {S::Moving, "authOk on the room's node", say(AuthOk()), S::OnMaster, {}},
      {S::Moving,
       "the room's node refuses the token",
       say(Refused(rt::Auth::kOp)),
       S::Closed,
       {"disconnected MoveRefused"}},
      {S::Moving, "joinedLobby", say(Text(rt::JoinedLobby{})), S::Moving, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.from)) + ", " + c.what);
    Client client(c.from);
    c.happen(client);
    EXPECT_EQ(client.client->State(), c.to) << ToString(client.client->State());
    EXPECT_EQ(client.heard.lines, c.heard);
  }
}

TEST(RealtimeState, ALostLinkAtATableTheServiceDoesNotRefereeEndsTheSession) {
  Client c(S::InRoom, /*refereed=*/false);
  c.io->channels[0]->handlers.onClosed(NetIo::kSilentLinkReason);
  EXPECT_EQ(c.client->State(), S::Closed);
  EXPECT_FALSE(c.client->InRoom());
  EXPECT_EQ(c.client->LocalActorNumber(), 0);
  EXPECT_TRUE(c.client->CurrentRoom().name.empty());
}

TEST(RealtimeState, WhatTheClientSaysOfItselfFollowsTheState) {
  struct Case {
    S state;
    bool connected, lobby, room;
  };
  for (auto [state, connected, lobby, room] :
       {Case{S::Closed, false, false, false}, Case{S::Connecting, false, false, false},
        Case{S::OnMaster, true, false, false}, Case{S::InLobby, true, true, false}, Case{S::InRoom, true, false, true},
        Case{S::Returning, true, false, true}, Case{S::Moving, false, false, false}}) {
    SCOPED_TRACE(ToString(state));
    Client c(state);
    EXPECT_EQ(c.client->IsConnected(), connected);
    EXPECT_EQ(c.client->InLobby(), lobby);
    EXPECT_EQ(c.client->InRoom(), room);
    // Leaving goes back to nothing from everywhere, and the listeners hear it once.
    c.client->Disconnect();
    EXPECT_EQ(c.client->State(), S::Closed);
    EXPECT_EQ(c.heard.lines, state == S::Closed ? std::vector<std::string>{}
                                                : std::vector<std::string>{"disconnected DisconnectByClientLogic"});
  }
}

TEST(RealtimeState, AMoveFromTheLobbyComesBackToTheLobbyAndTheRoomLeavesIt) {
  Client c(S::InLobby);
  c.client->HandleText(MoveTo());
  EXPECT_TRUE(c.client->InLobby()) << "the request went out from the lobby";
  c.io->channels.back()->handlers.onOpen();
  c.io->channels.back()->handlers.onText(AuthOk());
  EXPECT_EQ(c.client->State(), S::InLobby);
  c.io->channels.back()->handlers.onText(Joined());
  EXPECT_EQ(c.client->State(), S::InRoom);
  EXPECT_EQ(c.heard.lines, (std::vector<std::string>{"left lobby", "joined"}));
}

TEST(RealtimeState, ANewSignInForgetsTheLastSessionsTable) {
  Client c(S::InRoom);
  c.client->HandleText(Text(rt::CreatedRoom{"r-9"}));
  c.client->ConnectWithToken("AAAA", "another-token");
  EXPECT_EQ(c.client->State(), S::Connecting);
  EXPECT_FALSE(c.client->Refereed());
  EXPECT_EQ(c.client->LocalActorNumber(), 0);
  c.io->channels.back()->handlers.onOpen();
  c.io->channels.back()->handlers.onText(AuthOk());
  c.heard.lines.clear();
  c.io->channels.back()->handlers.onText(Joined("r-3"));
  EXPECT_EQ(c.heard.lines, std::vector<std::string>{"joined"}) << "no room was created for this session";
}

}  // namespace
}  // namespace services::net
