#pragma once
// What a raw network client of a refereed match makes of it (its own core of the match, from the
// seats and the server's events, or from a snapshot when it comes back), and the referee settings
// of the rejoin tests: short clocks on the virtual clock, a long grace.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Match.h"
#include "core/StepLog.h"
#include "protocol/events/MatchEvents.h"
#include "tests/inprocess/support/World.h"

namespace ludo::inprocess {

namespace rt = protocol::realtime;
using Millis = server::Scheduler::Millis;

/// What one device makes of a refereed match: its own core of the match, from the seats and the
/// server's events, or from a snapshot when it comes back.
class MatchFollower : public services::net::RealtimeListener {
 public:
  void OnSeatsFixed(const rt::SeatsFixed& s) override {
    seats = s;
    if (!match) {
      match = Fresh();
      boards[0] = match->BoardText();
    }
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

inline InProcessServer::Options Refereed() {
  InProcessServer::Options o;
  o.referee = true;
  auto& s = o.refereeSettings;
  s.playerTime = Millis(300);
  s.grace = Millis(100);
  s.startWait = Millis(2000);
  s.handOver = s.rollShown = s.pauseUnit = Millis(20);
  s.perSquare = Millis(5);
  s.rejoinGrace = Millis(20000);
  // The raw clients of these journeys are silent seats on purpose: the server's clock plays them
  // to the end instead of removing them as idle.
  s.idleTurns = 0;
  return o;
}

}  // namespace ludo::inprocess
