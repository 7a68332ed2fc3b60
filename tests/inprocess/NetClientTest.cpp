// The client's network library (realtime, chat, backend and web clients over its transport seam)
// against the real server services, over links that delay, reorder across connections, stall,
// go silent and reset, all on the virtual clock.
#include <gtest/gtest.h>

#include "tests/inprocess/support/World.h"

namespace ludo::inprocess {
namespace {

using services::net::NetIo;

// Base event code for these tests. The ordering test also sends the next two codes, so 50 to 52
// are in use, and the disconnect test spells 50 out in the line it looks for; change them
// together.
constexpr uint8_t kRoll = 50;

// googletest builds a new fixture for each test, so devices, links and rooms set up in one test
// are not there in the next and the names "a" and "b" can be reused.
class NetClient : public World {};

TEST_F(NetClient, EventsOfOneSenderArriveInTheirOrderWhileTheLinksJitterAndOvertakeEachOther) {
  Device& a = AddDevice("a");
  Device& b = AddDevice("b");
  a.SignInAndConnect();
  b.SignInAndConnect();
  MeetInARoom(a, b);
  // Frames of different connections overtake each other; each connection keeps its order.
  network.SetLink("a", {40, 120});
  network.SetLink("b", {40, 120});
  std::vector<int32_t> atA, atB;
  // Only b's events may show up here: if a also heard its own, the sender check would fail and atA
  // would grow past the 40 entries awaited below.
  a.realtime.AddEventHandler([&](uint8_t, const services::EventContent& c, int sender) {
    EXPECT_EQ(sender, b.realtime.LocalActorNumber());
    atA.push_back(std::get<int32_t>(c));
  });
  b.realtime.AddEventHandler(
      [&](uint8_t, const services::EventContent& c, int) { atB.push_back(std::get<int32_t>(c)); });
  for (int i = 0; i < 40; ++i) {
    // The payload is the send index, so a received list is in order exactly when entry i holds i.
    // b cycles through codes 50, 51 and 52, which checks that order holds across event codes and
    // not just within one.
    b.realtime.RaiseEvent(static_cast<uint8_t>(kRoll + i % 3), services::EventContent{int32_t(i)}, true);
    a.realtime.RaiseEvent(kRoll, services::EventContent{int32_t(i)}, true);
    // Every fourth pass asks for 10 ms, about 100 ms over the 40 passes. That is short against
    // links of 40 ms and more, so many frames are under way together and have the chance to
    // overtake each other.
    Run(i % 4 == 0 ? 10 : 0);
  }
  // The exact count must be an ASSERT: the loop below indexes both lists up to 39 and would read
  // past the end of a shorter one.
  ASSERT_TRUE(RunUntil([&] { return atA.size() == 40 && atB.size() == 40; }, 5000));
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(atA[i], i) << "b's events arrived at a out of order";
    EXPECT_EQ(atB[i], i) << "a's events arrived at b out of order";
  }
}

// What a code leads to, asked before any seat is taken, as the room fills and closes; a code
// names private rooms only.
TEST_F(NetClient, ALookedUpCodeTellsTheStakeAndWhetherASeatIsLeftWithoutTakingOne) {
  struct Lookups : services::net::RealtimeListener {
    void OnRoomLookedUp(const protocol::realtime::RoomLookup& l) override { answers.push_back(l); }
    std::vector<protocol::realtime::RoomLookup> answers;
  } lookups;
  Device& a = AddDevice("a");
  Device& b = AddDevice("b");
  Device& c = AddDevice("c");
  for (Device* d : {&a, &b, &c}) d->SignInAndConnect();
  c.realtime.AddListener(&lookups);
  auto lookUp = [&](const std::string& code) {
    const std::size_t before = lookups.answers.size();
    c.realtime.LookupRoom(code);
    EXPECT_TRUE(RunUntil([&] { return lookups.answers.size() > before; }, 2000)) << "no answer for " << code;
    return lookups.answers.back();
  };
  using Status = protocol::realtime::RoomLookupStatus;
  services::net::RoomCreateOptions options;
  options.maxPlayers = 2;
  options.customProperties = {{"pc", int32_t(1)}, {"md", int32_t(0)}};
  a.realtime.CreateRoom("12345678", options);
  ASSERT_TRUE(RunUntil([&] { return a.realtime.InRoom(); }, 5000));

  auto open = lookUp("12345678");
  EXPECT_EQ(open.status, Status::Open);
  EXPECT_EQ(open.stake, 1);
  EXPECT_EQ(open.players, 1);
  EXPECT_EQ(open.maxPlayers, 2);
  EXPECT_FALSE(c.realtime.InRoom());
  EXPECT_EQ(lookUp("87654321").status, Status::NotFound);

  b.realtime.JoinRoom("12345678");
  ASSERT_TRUE(RunUntil([&] { return b.realtime.InRoom(); }, 5000)) << "the lookup held no seat";
  auto full = lookUp("12345678");
  EXPECT_EQ(full.status, Status::Full);
  EXPECT_EQ(full.players, 2);
  a.realtime.SetRoomOpen(false);
  Run(200);
  EXPECT_EQ(lookUp("12345678").status, Status::Closed);

  Device& d = AddDevice("d");
  Device& e = AddDevice("e");
  d.SignInAndConnect();
  e.SignInAndConnect();
  MeetInARoom(d, e);
  EXPECT_EQ(lookUp(d.realtime.CurrentRoom().name).status, Status::NotFound) << "a room that is no private room";
  c.realtime.RemoveListener(&lookups);
}

TEST_F(NetClient, NothingIsHeardAfterDisconnectingNotEvenWhatWasAlreadyOnItsWay) {
  Device& a = AddDevice("a");
  Device& b = AddDevice("b");
  a.SignInAndConnect();
  b.SignInAndConnect();
  MeetInARoom(a, b);
  // Set only after the room is joined, and only for a, so b's requests reach the server quickly
  // while their echo to a is still travelling.
  network.SetLink("a", {20, 0});
  b.realtime.RaiseEvent(kRoll, services::EventContent{int32_t(1)}, true);
  b.realtime.LeaveRoom(false);
  Run(5);                       // b's requests reach the server
  // 50 ms is more than a's 20 ms delay, so the frames have arrived. Calling Run here instead would
  // let a handle them before it disconnects, and the queued case would no longer be tested.
  clock.AdvanceBy(Millis(50));  // the event and the leave reach a's transport, not yet a's listeners
  a.realtime.Disconnect();
  // Leaves time for anything still queued or travelling to surface, so that the silence checked
  // below means something.
  Run(500);
  EXPECT_EQ(a.heard.lines.back(), "disconnected DisconnectByClientLogic");
  EXPECT_EQ(a.heard.After("disconnected"), std::vector<std::string>{});
  EXPECT_FALSE(a.heard.Has("event 50 from 2"));
  EXPECT_FALSE(a.realtime.IsConnected());
  EXPECT_FALSE(a.realtime.InRoom());
}

TEST_F(NetClient, AReconnectIsNotUndoneByTheOldConnectionClosingLate) {
  Device& a = AddDevice("a");
  a.SignInAndConnect();
  network.SetLink("a", {300, 0});
  // Connecting again while the first connection is open: the first one's close arrives later.
  a.realtime.ConnectWithToken(a.id, a.token);
  ASSERT_TRUE(RunUntil([&] { return a.realtime.IsConnected(); }, 5000));
  // Ten times the one-way delay, enough for the old connection's close to arrive before the state
  // is checked again.
  Run(3000);
  EXPECT_TRUE(a.realtime.IsConnected());
  EXPECT_FALSE(a.heard.Has("disconnected closed by the client"));
  // IsConnected is only the client's own view; entering the lobby needs an answer from the server
  // over the new connection.
  a.realtime.JoinLobby();
  EXPECT_TRUE(RunUntil([&] { return a.realtime.InLobby(); }, 2000)) << "the new connection does not answer";
}

TEST_F(NetClient, ASilentLinkIsNoticedWithinAFewSecondsAndTheClientConnectsAgainOnceTheLinkAnswers) {
  Device& a = AddDevice("a");
  Device& b = AddDevice("b");
  a.SignInAndConnect();
  b.SignInAndConnect();
  MeetInARoom(a, b);
  int cut = NowMs();
  network.Cut("a");
  ASSERT_TRUE(RunUntil([&] { return !a.realtime.IsConnected(); }, 20000));
  int noticed = NowMs() - cut;
  EXPECT_EQ(a.heard.lines.back(), std::string("disconnected ") + NetIo::kSilentLinkReason);
  // At most one keep-alive interval and its answer time (plus the check's granularity).
  EXPECT_LE(noticed, NetIo::SilenceLimitMs(NetIo::KeepAliveIntervalMs(20000)) + 2500) << noticed;
  EXPECT_GE(noticed, NetIo::kKeepAliveAnswerMs) << "lost before its keep-alive could be answered";

  // A connection attempt into the dead link fails within the connect timeout, and one after the
  // link is back succeeds at once.
  a.realtime.ConnectWithToken(a.id, a.token);
  // The extra 100 ms puts the check just past the timeout, when the attempt must already have been
  // given up.
  Run(NetIo::kConnectTimeoutSeconds * 1000 + 100);
  EXPECT_FALSE(a.realtime.IsConnected());
  network.Restore("a");
  int restored = NowMs();
  a.realtime.ConnectWithToken(a.id, a.token);
  ASSERT_TRUE(RunUntil([&] { return a.realtime.IsConnected(); }, 5000));
  EXPECT_LE(NowMs() - restored, 100);

  // The server drops the silent connection after its idle time, and the room tells the other.
  EXPECT_TRUE(RunUntil([&] { return b.heard.Has("left " + a.id); }, 25000)) << "b never saw a leave";
}

TEST_F(NetClient, AStallShorterThanTheSilenceLimitLosesNothing) {
  Device& a = AddDevice("a");
  Device& b = AddDevice("b");
  a.SignInAndConnect();
  b.SignInAndConnect();
  MeetInARoom(a, b);
  int received = 0;
  // Comparing each value with the count so far catches a lost, repeated or reordered event at the
  // moment it arrives.
  a.realtime.AddEventHandler([&](uint8_t, const services::EventContent& c, int) {
    EXPECT_EQ(std::get<int32_t>(c), received);
    ++received;
  });
  // Ends one second before the keep-alive answer time runs out, so the client has no ground to
  // call the link silent.
  network.StallUntil("a", clock.Now() + Millis(NetIo::kKeepAliveAnswerMs - 1000));
  for (int i = 0; i < 10; ++i) {
    b.realtime.RaiseEvent(kRoll, services::EventContent{int32_t(i)}, true);
    Run(200);
  }
  // Shows that the stall was really holding events back; without it the test would also pass on a
  // link that never stalled.
  EXPECT_LT(received, 10);
  ASSERT_TRUE(RunUntil([&] { return received == 10; }, 5000));
  // Runs on well after the stall so that a belated disconnect, or a leave seen by b, would still
  // be caught.
  Run(10000);
  EXPECT_TRUE(a.realtime.IsConnected());
  EXPECT_FALSE(b.heard.Has("left " + a.id));
}

TEST_F(NetClient, AResetLinkEndsTheConnectionAtBothEndsAtOnce) {
  Device& a = AddDevice("a");
  Device& b = AddDevice("b");
  a.SignInAndConnect();
  b.SignInAndConnect();
  MeetInARoom(a, b);
  // Unlike a cut link, which the client has to find out about through silence, a reset one is
  // known at both ends within the 100 ms run below.
  network.Reset("a");
  Run(100);
  EXPECT_FALSE(a.realtime.IsConnected());
  EXPECT_TRUE(b.heard.Has("left " + a.id));
  EXPECT_TRUE(b.realtime.IsMasterClient()) << "the room's master passes to the one who stays";
}

TEST_F(NetClient, AServerRestartDisconnectsEveryoneAndTheSameGuestSignsInToTheSameAccount) {
  Device& a = AddDevice("a");
  a.SignInAndConnect();
  // Copied because signing in again below may replace a.id, and the two are compared at the end.
  std::string first = a.id;
  server.Stop();
  Run(100);
  EXPECT_EQ(a.heard.lines.back(), "disconnected ServerShutdown");
  bool failed = false;
  a.backend.LoginWithCustomID(
      a.CustomId(), true, [](const auto&) { ADD_FAILURE() << "signed in while the server is down"; },
      [&](const services::net::BackendError& e) {
        EXPECT_EQ(e.code, protocol::ErrorCode::ServiceUnavailable);
        failed = true;
      });
  ASSERT_TRUE(RunUntil([&] { return failed; }, 1000)) << "a request to a stopped server must fail at once";
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  a.SignInAndConnect();
  EXPECT_EQ(a.id, first);
}

TEST_F(NetClient, ARequestOnACutLinkFailsAfterTheConnectOrTheAnswerTimeout) {
  struct Case {
    const char* what;
    int cutAfterMs;  ///< when the link goes, after the request was sent
    int failsAtS;
  };
  // Before its connection is made: soon, so the next try can use a returning link at once.
  // Once connected, a request without an answer waits for the answer timeout.
  const Case cases[] = {{"cut before", 0, NetIo::kConnectTimeoutSeconds},
                        {"cut after connecting", 3, NetIo::kRequestTimeoutSeconds}};
  for (const Case& c : cases) {
    // Each case gets a device of its own, named after the case. The name also selects the link, so
    // cutting one leaves the other case untouched.
    Device& a = AddDevice(c.what);
    // A negative failedAt means no failure yet; the wait below relies on it.
    int sentAt = NowMs(), failedAt = -1;
    if (c.cutAfterMs == 0) network.Cut(c.what);
    a.backend.LoginWithCustomID(
        a.CustomId(), true, [&](const auto&) { ADD_FAILURE() << c.what << ": answered over a cut link"; },
        [&](const services::net::BackendError&) { failedAt = NowMs(); });
    if (c.cutAfterMs > 0) {
      // The request is already sent, and these few milliseconds let its connection be made before
      // the link goes, which selects the longer wait for an answer.
      clock.AdvanceBy(Millis(c.cutAfterMs));
      network.Cut(c.what);
    }
    ASSERT_TRUE(RunUntil([&] { return failedAt >= 0; }, 30000)) << c.what;
    // Integer division drops the milliseconds: with a timeout of N seconds, a failure from N000 to
    // N999 ms passes, and one even a millisecond early does not.
    EXPECT_EQ((failedAt - sentAt) / 1000, c.failsAtS) << c.what;
  }
}

/// Records the chat callbacks.
struct ChatHeard : services::net::ChatListener {
  void OnConnected() override { lines.push_back("connected"); }
  void OnStatusUpdate(const std::string& user, int status, bool, const std::string&) override {
    lines.push_back("status " + user + " " + std::to_string(status));
  }
  void OnPrivateMessage(const std::string& sender, const std::string& message, const std::string&) override {
    lines.push_back("message from " + sender + ": " + message);
  }
  void OnDisconnected(const std::string& cause) override { lines.push_back("disconnected " + cause); }
  // Matches whole lines, so the expected text must give the user id and status number exactly as
  // the callbacks above write them.
  bool Has(const std::string& l) const { return std::find(lines.begin(), lines.end(), l) != lines.end(); }
  std::vector<std::string> lines;
};

TEST_F(NetClient, FriendsSeeEachOtherComeOnlineAndGoAndAnInvitationReachesTheFriend) {
  Device& a = AddDevice("a");
  Device& b = AddDevice("b");
  a.SignInAndConnect();
  b.SignInAndConnect();
  // Friends both ways: only they send each other private messages.
  int added = 0;
  a.backend.AddFriend(
      b.id, [&] { ++added; },
      [](const std::string& code, const std::string& message) { ADD_FAILURE() << code << ": " << message; });
  b.backend.AddFriend(
      a.id, [&] { ++added; },
      [](const std::string& code, const std::string& message) { ADD_FAILURE() << code << ": " << message; });
  ASSERT_TRUE(RunUntil([&] { return added == 2; }, 2000));
  std::vector<services::FriendEntry> friends;
  a.backend.GetFriendsList(
      false, [&](const auto& list) { friends = list; },
      [](const std::string& code, const std::string& message) { ADD_FAILURE() << code << ": " << message; });
  ASSERT_TRUE(RunUntil([&] { return !friends.empty(); }, 2000));
  EXPECT_EQ(friends[0].FriendPlayFabId, b.id);

  ChatHeard atA, atB;
  a.chat.SetListener(&atA);
  b.chat.SetListener(&atB);
  a.chat.Connect(a.id, a.token, "1.0");
  ASSERT_TRUE(RunUntil([&] { return a.chat.IsConnected(); }, 2000));
  a.chat.AddFriends({b.id});
  b.chat.Connect(b.id, b.token, "1.0");
  ASSERT_TRUE(RunUntil([&] { return b.chat.IsConnected(); }, 2000));
  b.chat.SetOnlineStatus(2);
  ASSERT_TRUE(RunUntil([&] { return atA.Has("status " + b.id + " 2"); }, 2000)) << "a did not see b come online";

  a.chat.SendPrivateMessage(b.id, "12345678;Ann");
  ASSERT_TRUE(RunUntil([&] { return atB.Has("message from " + a.id + ": 12345678;Ann"); }, 2000));

  b.chat.Disconnect();
  EXPECT_TRUE(RunUntil([&] { return atA.Has("status " + b.id + " 0"); }, 2000)) << "a did not see b go";
}

TEST_F(NetClient, TheWebBackendRegistersAndSignsInWithABearerToken) {
  Device& a = AddDevice("a");
  std::optional<std::string> registered, loggedIn;
  // A separate flag is needed because an empty optional is both the starting value and the answer
  // to a refused login.
  bool answered = false;
  a.web.Register("Ann", "ann@example.com", "secret1",
                 [&](std::optional<std::string> t) { registered = t, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }, 2000));
  ASSERT_TRUE(registered);
  // Must be cleared before each request, or the next wait would return at once on the previous
  // answer.
  answered = false;
  a.web.Login("ann@example.com", "secret1", [&](std::optional<std::string> t) { loggedIn = t, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }, 2000));
  EXPECT_TRUE(loggedIn && !loggedIn->empty());
  answered = false;
  // loggedIn still holds the token of the login that worked, so the final check passes only if
  // this answer overwrites it with nothing.
  a.web.Login("ann@example.com", "wrong", [&](std::optional<std::string> t) { loggedIn = t, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }, 2000));
  EXPECT_FALSE(loggedIn);
}

}  // namespace
}  // namespace ludo::inprocess
