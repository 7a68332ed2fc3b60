// A dropped player's way back to its seat, through the client's network library and the real
// realtime service with its referee, on the virtual clock: the kept seat is told after sign-in,
// the snapshot rebuilds the board, and the stream after it keeps that board equal to the other
// device's, which followed the whole match.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/inprocess/support/MatchFollower.h"

namespace ludo::inprocess {
namespace {

class Rejoin : public World {
 protected:
  Rejoin() : World(Refereed()) {}

  /// a creates the table, b joins, a closes it; both give their seeds and report ready.
  void SitDown(Device& a, Device& b) {
    services::net::RoomCreateOptions options;
    options.maxPlayers = 2;
    options.lobbyProperties = {"m"};
    services::net::Properties key{{"m", std::string("QuickTwoPlayer1")}};
    a.realtime.JoinRandomOrCreateRoom(key, 2, options);
    ASSERT_TRUE(RunUntil([&] { return a.realtime.InRoom(); }, 5000));
    b.realtime.JoinRandomOrCreateRoom(key, 2, options);
    ASSERT_TRUE(RunUntil([&] { return b.realtime.InRoom() && a.realtime.CurrentRoom().playerCount() == 2; }, 5000));
    a.realtime.SetRoomOpen(false);
    ASSERT_TRUE(RunUntil([&] { return atA.seats && atB.seats; }, 5000));
    for (Device* d : {&a, &b}) {
      d->realtime.ContributeSeed(atA.seats->matchId, std::string(64, d == &a ? 'a' : 'b'));
      d->realtime.RaiseEvent(179, services::EventContent{int32_t(0)}, true);
    }
  }
  /// Devices a and b, each with its own device key, at a running match (8 events in).
  void PlayingWithKeys(Device& a, Device& b) {
    a.realtime.AddListener(&atA);
    b.realtime.AddListener(&atB);
    a.realtime.SetDeviceKey(std::string(64, 'a'));
    b.realtime.SetDeviceKey(std::string(64, 'b'));
    a.SignInAndConnect();
    b.SignInAndConnect();
    SitDown(a, b);
    ASSERT_TRUE(RunUntil([&] { return atA.events >= 8; }, 20000));
  }
  /// Another connection of `of`'s account, as a device with `key` (the same device when it is
  /// `of`'s key), signed in and heard by `follower`.
  Device& SameAccount(const Device& of, const std::string& name, char key, MatchFollower& follower) {
    Device& d = AddDevice(name);
    d.realtime.AddListener(&follower);
    d.realtime.SetDeviceKey(std::string(64, key));
    d.id = of.id;
    d.token = of.token;
    d.Connect();
    return d;
  }
  MatchFollower atA, atB;
};

TEST_F(Rejoin, ACutPlayerSignsInAgainTakesItsSeatBackAndEndsOnTheSameBoard) {
  Device& a = AddDevice("a");
  Device& b = AddDevice("b");
  a.realtime.AddListener(&atA);
  b.realtime.AddListener(&atB);
  a.SignInAndConnect();
  b.SignInAndConnect();
  SitDown(a, b);
  // Neither device plays: the server's clock plays both seats, so both hear every step.
  ASSERT_TRUE(RunUntil([&] { return atA.events >= 12; }, 20000));
  ASSERT_FALSE(atA.reveal);

  b.realtime.Disconnect();
  ASSERT_TRUE(RunUntil([&] { return !atA.away.empty(); }, 2000));
  EXPECT_TRUE(atA.away.back().away);
  Run(1500);  // the server plays b's seat meanwhile
  ASSERT_FALSE(atA.reveal) << "the match ended while b was away; give it a longer table";

  b.Connect();
  ASSERT_TRUE(RunUntil([&] { return atB.held.has_value(); }, 5000)) << "no seatHeld after signing in again";
  b.realtime.RejoinRoom(atB.held->room);
  ASSERT_TRUE(RunUntil([&] { return atB.snapshot.has_value(); }, 5000));
  ASSERT_TRUE(atB.match && atA.match);
  EXPECT_EQ(atB.match->BoardText(), atB.snapshot->board);
  ASSERT_TRUE(RunUntil([&] { return atA.away.size() >= 2; }, 2000));
  EXPECT_FALSE(atA.away.back().away);

  // From here both follow the stream to the end; b's board equals a's after every step.
  // Both seats are played on their clocks (a whole clock a step), so the match takes hours of
  // virtual time; the clock is virtual, so that costs nothing.
  ASSERT_TRUE(RunUntil([&] { return atA.reveal && atB.reveal; }, 6 * 3600 * 1000));
  ASSERT_GT(atB.boards.size(), 1u);
  for (const auto& [step, board] : atB.boards) {
    ASSERT_TRUE(atA.boards.count(step)) << "step " << step;
    EXPECT_EQ(board, atA.boards.at(step)) << "after step " << step;
  }
  EXPECT_EQ(atB.match->BoardText(), atA.match->BoardText());
  EXPECT_EQ(atB.match->Places(), atA.match->Places());
  EXPECT_EQ(atB.reveal->places, atA.reveal->places);
}

TEST_F(Rejoin, TheSameDeviceOnANewLinkReplacesItsSilentConnectionAndAnotherDeviceCannot) {
  Device& a = AddDevice("a");
  Device& b = AddDevice("b");
  PlayingWithKeys(a, b);
  if (HasFatalFailure()) return;
  // b's link goes silent: the server still holds b's connection (its idle limit is far off).
  network.Cut("b");
  Run(1000);
  ASSERT_TRUE(atA.away.empty());
  const std::string room = a.realtime.CurrentRoom().name;
  const auto refused = [](const Device& d) {
    for (const auto& line : d.heard.lines)
      if (line.rfind("join failed", 0) == 0) return true;
    return false;
  };

  // Another device of b's account (another key) takes nothing from the live device.
  MatchFollower atOther;
  Device& other = SameAccount(b, "b-other", 'c', atOther);
  Run(500);
  EXPECT_FALSE(atOther.held) << "a seat held by a live device was offered to another device";
  other.realtime.RejoinRoom(room);
  EXPECT_TRUE(RunUntil([&] { return refused(other); }, 2000)) << "another device took the seat";
  EXPECT_TRUE(atA.away.empty()) << "another device's sign-in dropped the seat";

  // b itself on a new link (its key): the silent connection is dropped at once, the seat is kept
  // and told, and the rejoin gets the running match.
  MatchFollower atAgain;
  Device& again = SameAccount(b, "b-again", 'b', atAgain);
  ASSERT_TRUE(RunUntil([&] { return atAgain.held.has_value(); }, 1000)) << "no seatHeld for the same device";
  ASSERT_FALSE(atA.away.empty());
  EXPECT_TRUE(atA.away.back().away);
  again.realtime.RejoinRoom(atAgain.held->room);
  ASSERT_TRUE(RunUntil([&] { return atAgain.snapshot.has_value(); }, 1000));
  EXPECT_FALSE(refused(again));
  ASSERT_TRUE(RunUntil([&] { return atA.away.size() >= 2; }, 1000));
  EXPECT_FALSE(atA.away.back().away);
}

TEST_F(Rejoin, ARefusedRejoinReachesTheListenersAsAFailedJoin) {
  // A seat whose grace ended between seatHeld and rejoinRoom: the device must hear the refusal to
  // go on to the menu.
  Device& a = AddDevice("a");
  a.SignInAndConnect();
  a.realtime.RejoinRoom("no-such-room");
  auto failed = [&] {
    for (const auto& line : a.heard.lines)
      if (line.rfind("join failed", 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(RunUntil(failed, 2000));
}

/// What a device's realtime client says of its own link.
struct LinkHeard : services::net::RealtimeListener {
  void OnConnectionInterrupted() override { lines.push_back("interrupted"); }
  void OnConnectionRestored(bool rejoined) override { lines.push_back(rejoined ? "rejoined" : "restored"); }
  void OnDisconnected(const std::string& cause) override { lines.push_back("disconnected " + cause); }
  void OnLeftRoom() override { lines.push_back("left room"); }
  std::vector<std::string> lines;
};

/// The link is cut for the parameter's milliseconds: shorter than the 6-s silence limit the old
/// connection speaks again first, longer a new connection takes the seat back.
class RejoinLeave : public Rejoin, public ::testing::WithParamInterface<int> {};

TEST_P(RejoinLeave, ALeaveWhileTheSeatIsBeingTakenBackReachesTheServerOnceItIsBack) {
  Device& a = AddDevice("a");
  Device& b = AddDevice("b");
  LinkHeard link;
  b.realtime.AddListener(&link);
  PlayingWithKeys(a, b);
  if (HasFatalFailure()) return;
  network.Cut("b");
  const int cutAt = NowMs();
  ASSERT_TRUE(RunUntil([&] { return !link.lines.empty(); }, 6000)) << "the silent link went unnoticed";
  EXPECT_EQ(link.lines.front(), "interrupted");
  b.realtime.LeaveRoom(false);  // the player leaves meanwhile
  Run(std::max(0, GetParam() - (NowMs() - cutAt)));
  network.Restore("b");
  ASSERT_TRUE(RunUntil([&] { return !b.realtime.InRoom(); }, 3000));
  // (A late attempt of a called-off return may take the seat from the old connection once more:
  // then the leave goes again on that one.)
  EXPECT_EQ(link.lines.back(), "left room");
  EXPECT_EQ(std::count(link.lines.begin(), link.lines.end(), "rejoined"), 0)
      << "the board must not be rebuilt for a player who left";
  EXPECT_TRUE(b.realtime.IsConnected()) << "the session ended";
  // The server took the leave: the seat is not kept for the account.
  MatchFollower atAgain;
  SameAccount(b, "b-again", 'c', atAgain);
  Run(1000);
  EXPECT_FALSE(atAgain.held) << "the seat was kept after the leave";
}

INSTANTIATE_TEST_SUITE_P(Cuts, RejoinLeave, ::testing::Values(4500, 9000));

}  // namespace
}  // namespace ludo::inprocess
