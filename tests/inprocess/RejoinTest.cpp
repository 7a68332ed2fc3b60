// A dropped player's way back to its seat, through the client's network library and the real
// realtime service with its referee, on the virtual clock: the kept seat is told after sign-in,
// the snapshot rebuilds the board, and the stream after it keeps that board equal to the other
// device's, which followed the whole match.
#include <gtest/gtest.h>

#include <map>

#include "core/StepLog.h"
#include "protocol/MatchEvents.h"
#include "tests/inprocess/support/World.h"

namespace ludo::inprocess {
namespace {

namespace rt = protocol::realtime;
using Millis = server::Scheduler::Millis;

/// What one device makes of a refereed match: its own core of the match, from the seats and the
/// server's events, or from a snapshot when it comes back.
class MatchFollower : public services::net::RealtimeListener {
 public:
  void OnSeatsFixed(const rt::SeatsFixed& s) override {
    seats = s;
    if (!match) match = Fresh();
  }
  void OnSeatHeld(const rt::SeatHeld& h) override { held = h; }
  void OnSeatAway(const rt::SeatAway& a) override { away.push_back(a); }
  void OnMatchSnapshot(const rt::MatchSnapshot& s) override {
    snapshot = s;
    match = Fresh();
    auto replayed = core::ReplaySteps(*match, s.steps);
    EXPECT_TRUE(replayed.ok()) << replayed.refusal().text;
    applied = static_cast<int>(s.steps.size());
    boards.clear();
    boards[applied] = match->BoardText();
  }
  void OnMatchReveal(const rt::MatchReveal& r) override { reveal = r; }
  void OnEvent(int code, const services::EventContent& c, int) override {
    if (!match) return;
    core::Match& m = *match;
    bool ok = false;
    if (code == 50) {
      if (auto r = protocol::DiceRollEvent::Parse(c)) ok = m.ApplyRoll(r->seat, r->value).ok();
    } else if (code == 51) {
      if (auto r = protocol::PawnMoveEvent::Parse(c)) ok = m.ApplyMove(r->seat, r->pawn, r->value).ok();
    } else if (code == 172) {
      if (auto r = protocol::NextPlayerTurnEvent::Parse(c)) ok = m.ApplyHandOver(r->seat).ok();
    } else if (code == 178) {
      if (auto r = protocol::FinishedGameEvent::Parse(c); r && m.SeatOf(r->playerId) >= 0 && !m.Over())
        ok = m.ApplyFinish(m.SeatOf(r->playerId)).ok();
    }
    ++events;
    if (ok) boards[++applied] = m.BoardText();
  }
  core::Match Fresh() const {
    core::MatchSetup setup;
    setup.mode = core::Mode::Quick;
    for (const auto& s : seats->seats) setup.seats.push_back({s.id, s.isBot});
    setup.firstSeat = seats->firstSeat;
    return core::Match::Create(setup).value();
  }

  std::optional<rt::SeatsFixed> seats;
  std::optional<rt::SeatHeld> held;
  std::vector<rt::SeatAway> away;
  std::optional<rt::MatchSnapshot> snapshot;
  std::optional<rt::MatchReveal> reveal;
  std::optional<core::Match> match;
  int events = 0;
  /// The board after each step applied, by the number of steps of the match so far.
  int applied = 0;
  std::map<int, std::string> boards;
};

InProcessServer::Options Refereed() {
  InProcessServer::Options o;
  o.referee = true;
  auto& s = o.refereeSettings;
  s.playerTime = Millis(300);
  s.grace = Millis(100);
  s.startWait = Millis(2000);
  s.handOver = s.rollShown = s.pauseUnit = Millis(20);
  s.perSquare = Millis(5);
  s.rejoinGrace = Millis(20000);
  return o;
}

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

}  // namespace
}  // namespace ludo::inprocess
