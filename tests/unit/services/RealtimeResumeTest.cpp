// The realtime client taking its seat back after a lost link, against a scripted transport with a
// hand-driven clock: new connections beside the silent one, the session's sign-in and seat in
// their handshakes, the first one the service seats kept, and the session ended when the way
// back is shut.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "protocol/RealtimeMessages.h"
#include "services/net/RealtimeNetClient.h"
#include "ScriptedNetIo.h"

namespace services::net {
namespace {

namespace json = boost::json;
namespace rt = ludo::protocol::realtime;

using scripted::ScriptedNetIo;

struct Heard : RealtimeListener {
  void OnConnectionInterrupted() override { lines.push_back("interrupted"); }
  void OnConnectionRestored(bool rejoined) override { lines.push_back(rejoined ? "rejoined" : "restored"); }
  void OnDisconnected(const std::string& cause) override { lines.push_back("disconnected " + cause); }
  void OnJoinedRoom() override { lines.push_back("joined"); }
  void OnSeatsFixed(const rt::SeatsFixed&) override { lines.push_back("seats"); }
  void OnMatchSnapshot(const rt::MatchSnapshot&) override { lines.push_back("snapshot"); }
  std::vector<std::string> lines;
};

std::string AuthOk() { return rt::Encode(rt::ServerMessage{rt::AuthOk{"AAAA", "AAAA", 20000}}); }
std::string Joined() {
  rt::JoinedRoom joined;
  joined.room.name = "r-1";
  joined.room.maxPlayers = 2;
  joined.room.master = 1;
  joined.room.players = {{1, "BBBB", "BBBB"}, {2, "AAAA", "AAAA"}};
  joined.actor = 2;
  return rt::Encode(rt::ServerMessage{joined});
}
std::string Seats() {
  rt::SeatsFixed seats;
  seats.matchId = std::string(64, 'm');
  seats.commitment = std::string(64, 'c');
  seats.seats = {{1, "BBBB", "", -1, false}, {2, "AAAA", "", -1, false}};
  return rt::Encode(rt::ServerMessage{seats});
}

/// A client at a refereed table (its seats fixed), its device key set.
class RealtimeResumeTest : public ::testing::Test {
 public:
  void SetUp() override {
    auto owned = std::make_unique<ScriptedNetIo>();
    io = owned.get();
    client = std::make_unique<RealtimeNetClient>(ServerAddress{"10.0.0.1", 7350}, std::move(owned));
    client->AddListener(&heard);
    client->SetDeviceKey(std::string(64, 'k'));
    client->ConnectWithToken("AAAA", "session-token");
    io->channels[0]->handlers.onOpen();
    Say(0, AuthOk());
    Say(0, Joined());
    Say(0, Seats());
    heard.lines.clear();
  }
  void Say(std::size_t i, const std::string& text) { io->channels.at(i)->handlers.onText(text); }
  ScriptedNetIo::Channel& Last() { return *io->channels.back(); }

  ScriptedNetIo* io = nullptr;
  std::unique_ptr<RealtimeNetClient> client;
  Heard heard;
};

TEST_F(RealtimeResumeTest, ASilentLinkIsTakenBackByTheFirstAttemptTheServiceSeatsWithoutEndingTheSession) {
  io->Advance(RealtimeNetClient::kQuietMs - 100);
  EXPECT_EQ(io->channels.size(), 1u) << "a link quiet for less than the limit is not lost";
  io->Advance(400);
  ASSERT_EQ(io->channels.size(), 2u);
  EXPECT_EQ(heard.lines, std::vector<std::string>{"interrupted"});
  const auto& headers = io->channels[1]->headers;
  EXPECT_EQ(headers.at("authorization"), "Bearer session-token");
  EXPECT_EQ(headers.at("x-ludo-device-key"), std::string(64, 'k'));
  EXPECT_EQ(headers.at("x-ludo-rejoin-room"), "r-1");
  const std::string returnId = headers.at("x-ludo-resume");
  EXPECT_FALSE(returnId.empty());
  // While none is through, another goes out every quarter second, all for the same return.
  io->Advance(3 * RealtimeNetClient::kAttemptEveryMs + 10);
  ASSERT_EQ(io->channels.size(), 5u);
  EXPECT_EQ(io->channels[4]->headers.at("x-ludo-resume"), returnId);
  // What the board sends meanwhile is dropped: the snapshot will be the match.
  client->RaiseEvent(50, EventContent{int32_t(3)}, true);
  for (const auto& c : io->channels) EXPECT_TRUE(c->sent.empty() || c == io->channels[0]);
  EXPECT_EQ(io->channels[0]->sent.size(), 1u) << "only its auth";

  // The third attempt is seated; the others and the silent one are closed.
  io->channels[3]->handlers.onOpen();
  Say(3, AuthOk());
  for (std::size_t i : {0u, 1u, 2u, 4u}) EXPECT_TRUE(io->channels[i]->closed) << "connection " << i;
  EXPECT_FALSE(io->channels[3]->closed);
  Say(3, Joined());
  Say(3, Seats());  // told again on the return: not news
  rt::MatchSnapshot snapshot;
  snapshot.matchId = std::string(64, 'm');
  snapshot.phase = "roll";
  Say(3, rt::Encode(rt::ServerMessage{snapshot}));
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"interrupted", "rejoined", "snapshot"}));
  EXPECT_TRUE(client->InRoom());
  // A late close of the old connection changes nothing; what the board sends goes on the new one.
  io->channels[0]->handlers.onClosed(NetIo::kSilentLinkReason);
  client->RaiseEvent(50, EventContent{int32_t(4)}, true);
  ASSERT_FALSE(io->channels[3]->sent.empty());
  EXPECT_EQ(json::parse(io->channels[3]->sent.back()).at("op").as_string(), "raise");
  EXPECT_EQ(heard.lines.size(), 3u);
}

/// The last probe the client sent on a connection: a ping with a negative number.
std::optional<std::int64_t> ProbeOn(const ScriptedNetIo::Channel& c) {
  for (auto it = c.sent.rbegin(); it != c.sent.rend(); ++it) {
    auto o = json::parse(*it).as_object();
    if (o.at("op").as_string() == "ping" && o.at("t").to_number<std::int64_t>() < 0) return o.at("t").to_number<std::int64_t>();
  }
  return std::nullopt;
}
std::string PongFor(std::int64_t t) { return rt::Encode(rt::ServerMessage{rt::Pong{t}}); }

TEST_F(RealtimeResumeTest, AReturnOnTheOldConnectionNeedsTheServiceToAnswerIt) {
  io->Advance(RealtimeNetClient::kQuietMs + 300);
  ASSERT_EQ(heard.lines, std::vector<std::string>{"interrupted"});
  // Only the way down works: the server's frames arrive, the notice stays.
  Say(0, PongFor(12345));  // an old keep-alive's answer
  auto probe = ProbeOn(*io->channels[0]);
  ASSERT_TRUE(probe) << "the old connection is asked whether the service hears this device";
  Say(0, PongFor(12346));
  EXPECT_EQ(heard.lines, std::vector<std::string>{"interrupted"}) << "frames coming down are no return";
  // The service answers the probe: it hears this device again, and the return ends on the old one.
  Say(0, PongFor(*probe));
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"interrupted", "restored"}));
  for (std::size_t i = 1; i < io->channels.size(); ++i) EXPECT_TRUE(io->channels[i]->closed);
}

TEST_F(RealtimeResumeTest, WhileANewConnectionIsBeingSeatedTheOldOneIsNotTrustedAgain) {
  io->Advance(RealtimeNetClient::kQuietMs + 300);
  ASSERT_GE(io->channels.size(), 2u);
  io->channels[1]->handlers.onOpen();  // through: the service may seat it any moment
  Say(0, PongFor(1));
  auto probe = ProbeOn(*io->channels[0]);
  if (probe) Say(0, PongFor(*probe));
  EXPECT_EQ(heard.lines, std::vector<std::string>{"interrupted"}) << "no flicker: the new one is the way back";
  EXPECT_FALSE(io->channels[1]->closed);
  Say(1, AuthOk());
  Say(1, Joined());
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"interrupted", "rejoined"}));
  EXPECT_TRUE(io->channels[0]->closed);
}

TEST_F(RealtimeResumeTest, TheSessionEndsWhenTheWayBackIsShut) {
  struct Case {
    const char* what;
    std::function<void(RealtimeResumeTest&)> shut;
  };
  const Case cases[] = {
      {"no server listens any more",
       [](RealtimeResumeTest& t) {
         for (int i = 0; i < RealtimeNetClient::kRefusalsToGiveUp; ++i) {
           t.Last().handlers.onClosed("cannot reach the server: Connection refused");
           t.io->Advance(RealtimeNetClient::kAttemptEveryMs);
         }
       }},
      {"the service no longer keeps the seat",
       [](RealtimeResumeTest& t) {
         t.Last().handlers.onOpen();
         t.Say(t.io->channels.size() - 1, AuthOk());
         t.Say(t.io->channels.size() - 1,
               rt::Encode(rt::ServerMessage{rt::ErrorMessage{ludo::protocol::ErrorCode::WrongState,
                                                             "not an inactive member of this room", "rejoinRoom"}}));
       }},
      {"nothing gets through in time", [](RealtimeResumeTest& t) { t.io->Advance(RealtimeNetClient::kResumeLimitMs + 500); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    io->channels[0]->handlers.onClosed("connection lost: reset by the network");
    ASSERT_EQ(heard.lines, std::vector<std::string>{"interrupted"});
    c.shut(*this);
    EXPECT_EQ(heard.lines.back(), "disconnected connection lost: reset by the network");
    EXPECT_FALSE(client->InRoom());
  }
}

TEST_F(RealtimeResumeTest, ACloseTheServiceChoseOrOneOutsideAMatchEndsTheSessionAtOnce) {
  io->channels[0]->handlers.onText(R"({"op":"disconnected","cause":"ServerShutdown"})");
  EXPECT_EQ(heard.lines, std::vector<std::string>{"disconnected ServerShutdown"});
  SetUp();
  Say(0, rt::Encode(rt::ServerMessage{rt::LeftRoom{}}));
  heard.lines.clear();
  io->channels[0]->handlers.onClosed(NetIo::kSilentLinkReason);
  EXPECT_EQ(heard.lines, std::vector<std::string>{std::string("disconnected ") + NetIo::kSilentLinkReason});
}

}  // namespace
}  // namespace services::net
