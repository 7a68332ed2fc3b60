#pragma once
// The referee of one online match. It holds the match in the rules core, draws every roll from
// the fair-dice derivation, plays the bots' turns and the steps of a seat whose clock ran out,
// checks every match event a member raises before it is relayed, and decides the places. One per
// room, created when the room closes for its match (docs/REFEREE.md).
//
// Threading: every call comes in with `lock` held (the realtime service's mutex); the referee's
// own timed calls (its room's timers) run under that lock, and none runs after the referee is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Match.h"
#include "fairness/DiceDerivation.h"
#include "protocol/EventContent.h"
#include "protocol/MatchMessages.h"
#include "protocol/RealtimeMessages.h"
#include "server/core/RoomTimers.h"
#include "server/core/Scheduler.h"
#include "server/referee/RefereeRoom.h"
#include "server/referee/RejoinSeats.h"
#include "server/referee/SeatLosses.h"
#include "server/referee/TableTerms.h"
#include "server/settlement/SettlementOutbox.h"
#include "server/store/MatchSettlement.h"
#include "server/store/Store.h"

namespace ludo::server {

struct RefereeSettings {
  /// A seat's turn clock (the game's playerTime); the server plays the open step when a seat
  /// stays silent this long plus `grace` (the player's own device acts first when it is alive).
  Scheduler::Millis playerTime{20000};
  Scheduler::Millis grace{3000};
  /// How long the first turn waits for every seated device's seed and ready report.
  Scheduler::Millis startWait{15000};
  /// A table the server fills with bots tells its seats this long after it closed: the pause the
  /// room's creator makes before its bots arrive (each then shows after its own slot's pause on
  /// the devices), so a table with bots takes as long to start as the game has it.
  Scheduler::Millis botFillPause{3000};
  /// The bots' pauses: before a roll 0, 1 or 2 whole seconds; before a chosen move 1 or 2; the
  /// hand-over `handOver` after the move; `settle` covers the roll animation and a pawn's walk
  /// per square on the devices.
  Scheduler::Millis handOver{1000};
  Scheduler::Millis rollShown{1000};
  Scheduler::Millis perSquare{130};
  /// One "whole second" of the bots' random pauses.
  Scheduler::Millis pauseUnit{1000};
  /// How long the seat of a dropped connection is kept for its player's return; meanwhile the
  /// server plays its turns (at the bots' pace).
  Scheduler::Millis rejoinGrace{60000};
  /// A connected seat whose turns the server's clock played this many times in a row is removed
  /// as a departure for good (0: never). Any action of its player resets the count; the turns the
  /// server plays for a dropped seat in its hold do not count.
  int idleTurns = 3;
  /// Runs the record's database writes and the settlement calls away from the caller's lock (the
  /// server's worker pool); empty runs them at once (tests).
  std::function<void(std::function<void()>)> runBlocking;
  /// A hold the store could not take (unreachable) is tried again this often, this many times;
  /// then the match is called off (nothing is held).
  Scheduler::Millis holdRetry{1000};
  int holdTries = 5;
  /// The server that referees, kept in the match record: the cluster's node id; empty means
  /// kSingleNode (a server without a cluster). Unfinished matches of a gone node are refunded.
  std::string node;
  /// The epoch of the node's cluster lease when the match is seated (0 without a cluster).
  std::int64_t epoch = 0;
  /// Where the results go on their way to the store (kept on disk until it answers); empty: a
  /// memory-only outbox of the referee's own (tests, benchmarks).
  SettlementOutbox* outbox = nullptr;
  /// Where the seats given up while their devices were away are told to their next sign-in; none:
  /// nobody is told.
  SeatLosses* seatLosses = nullptr;
  /// Where the clocks of a match run (the server: the network loop of the room); empty: on the
  /// scheduler's calls.
  RoomTimerSource timers;
};

/// What the referee made of one event: relayed (as raised, to the others), answered by the
/// server's own event, or refused with a message for its sender.
enum class EventVerdict { Relayed, Answered, Refused };

class Referee {
 public:
  Referee(RefereeRoom& room, Scheduler& scheduler, std::mutex& lock, MatchSettlement& settlement, Store* store,
          std::string roomName, const TableTerms& terms, std::vector<protocol::realtime::FixedSeat> seats,
          RefereeSettings settings = {}, std::optional<std::uint64_t> randomSeed = std::nullopt);
  ~Referee();
  Referee(const Referee&) = delete;
  Referee& operator=(const Referee&) = delete;

  /// Tells every member the seats and the commitment and holds every human seat's stake (off the
  /// lock); the first roll waits for the hold. A seat whose wallet cannot hold the whole stake is
  /// told so and leaves before the first turn; the others are held again without it, and with
  /// fewer than two seats left the match is called off with nothing held.
  void Start();
  /// A member raised an event. Refused events go back to the sender as an error and change nothing.
  EventVerdict OnEvent(int actor, int code, const protocol::EventContent& content);
  /// A member contributed its seed.
  void OnSeed(int actor, const protocol::realtime::ContributeSeed& message);
  /// The room goes away: a match not yet over ends with the places decided so far (the seats
  /// still playing follow them in turn order).
  void Close();
  /// The match will not be played out (the server stops past its drain, or lost its cluster lease):
  /// the players are told `notice`, nothing more is played, and every held stake goes back through
  /// the settlement's refund. Nothing when the match is over already.
  void Abort(const std::string& why, const std::string& notice);
  /// A member came back: it is sent the seats and, once drawn, the seeds and the match's snapshot;
  /// a seat that was away is its own again, and the others are told.
  void Rejoined(int actor);
  /// True when the member's seat is kept for it if its connection drops (a seat still playing in
  /// a match not over).
  bool KeepsSeat(int actor) const;
  /// The member's connection dropped and its seat is kept: the others are told, its grace starts
  /// and the server plays its turns until it returns.
  void OnDropped(int actor);
  /// Some seat is kept for a dropped player.
  bool HoldsAwaySeats() const { return rejoin_.AnyAway(); }
  bool Away(int seat) const { return rejoin_.Away(seat); }
  /// The seat kept for that account, if any.
  std::optional<protocol::realtime::SeatHeld> HeldFor(const std::string& userId, const std::string& roomName) const;
  /// The running match for a returning device.
  protocol::realtime::MatchSnapshot Snapshot() const;
  /// A seated member fell out of step: it is sent the snapshot. Empty, or why not.
  std::string Resync(int actor, const std::string& matchId);
  /// A member left the room (for good, or inactive: its seat keeps playing by its clock).
  void OnLeft(int actor, bool inactive);

  const protocol::realtime::SeatsFixed& Seats() const { return announced_; }
  const core::Match& match() const { return match_; }
  bool Started() const { return playing_; }
  /// Every seat still at the table holds its stake.
  bool Held() const { return held_; }
  /// Called off before the first turn (too few seats could hold the stake, or no wallet).
  bool CalledOff() const { return calledOff_; }
  bool Over() const { return ended_; }
  /// Over, and its players told how it ended (after the result was kept, or the refund made).
  bool Finished() const { return ended_ && told_; }
  /// The seat of a member, or -1.
  int SeatOfActor(int actor) const;

 private:
  struct Alive {
    bool alive = true;
  };
  /// The timed work of the match, one slot of the room's timers each.
  enum Slot { kSeatsSlot, kStartSlot, kHoldSlot, kStepSlot };
  /// A slot's time came (under the lock).
  void OnDue(int slot);
  /// The turn's next timed step: fn after delay.
  void ArmStep(Scheduler::Millis delay, void (Referee::*fn)());
  void SendAll(const protocol::realtime::ServerMessage& message, int exceptActor = 0);
  void Refuse(int actor, const std::string& message);
  /// Raises the server's own event to every member.
  void Announce(int code, const protocol::EventContent& content);

  void MaybeBegin();
  void BeginNow();
  /// Bots and away seats: the server plays every step at the bots' pace.
  bool PlaysItself(int seat) const;
  void OnGraceOver(int seat);
  /// Keeps what became of an away seat the server gave up, for its player's next sign-in.
  void TellLost(int seat, std::string_view reason, int place, std::int64_t prize);
  /// The seat's player acted: it is not idle (unless the step came when its clock was out).
  void PlayerActed(int seat);
  /// When the turn has passed to another seat: counts the turn that ended (idle or not) and removes
  /// a seat idle too long. False when that ended the match.
  bool AccountTurn();
  /// The seat's turns were all played by the clock: it is removed (docs/REFEREE.md, idle seats).
  void RemoveIdle(int seat);
  void SendTo(int actor, const protocol::realtime::ServerMessage& message);
  void BeginTurn();
  void ArmClock();
  void OnClock();
  void BotStep();
  /// Plays the open step of the seat with the turn (a timed-out seat's or a bot's), then what follows.
  void PlayOpenStep(int seat);
  /// Draws the next roll for the seat, applies it and sends the server's 50.
  void DrawRoll(int seat);
  /// Applies a move the server makes for a seat (bot or timed out) and sends its 51.
  void ServerMove(int seat);
  void ServerHandOver(int seat);
  void ServerFinish(int seat);
  /// After any accepted step: the next timed work of the turn.
  void AfterStep();
  void EndMatch();
  /// The end, once its result is kept: the last seats' finishes, the places and where the prizes
  /// stand (answer: the store's, or nothing while pending).
  void TellEnd(const protocol::realtime::MatchReveal& reveal, const std::vector<int>& lastSeats,
               const std::optional<SettleOutcome>& answer);
  /// Each seated member hears its own prize and balance (or the refusal).
  void TellSettled(const SettleOutcome& outcome);
  void Blocking(std::function<void()> fn);
  /// Sends the hold of the seats not refused to the settlement (off the lock).
  void HoldSeats();
  /// Sends the fixed seats to every member and starts the wait for their seeds.
  void TellSeats();
  /// The hold's outcome, under the lock.
  void OnHeld(const protocol::Result<StakeHold>& held);
  /// Before the first turn: tells every seated member why (their devices leave) and plays nothing.
  void CallOff(const std::string& why);
  void OnStartWait();
  /// The match as the settlement sees it (places as decided so far).
  SettledMatch Settled() const;
  Scheduler::Millis Pause(int lo, int hi);

  EventVerdict OnRoll(int actor, int seat, const protocol::EventContent& content);
  EventVerdict OnMove(int actor, int seat, const protocol::EventContent& content);
  EventVerdict OnHandOver(int actor, int seat, const protocol::EventContent& content);
  EventVerdict OnFinish(int actor, int seat, const protocol::EventContent& content);
  EventVerdict Relay(int actor, int code, const protocol::EventContent& content);

  RefereeRoom& room_;
  Scheduler& scheduler_;
  std::mutex& lock_;
  MatchSettlement& settlement_;
  Store* store_;
  RefereeSettings settings_;
  TableTerms terms_;
  protocol::realtime::SeatsFixed announced_;
  core::Match match_;
  std::mt19937_64 random_;
  fairness::Seed serverSeed_;
  std::vector<std::optional<fairness::Seed>> seeds_;  ///< per seat; bots contribute none
  std::vector<bool> ready_;                           ///< per seat: the device reported its board ready
  std::optional<fairness::DiceDerivation> dice_;
  protocol::realtime::MatchSeeds seedsAnnounced_;
  std::uint64_t nextRoll_ = 0;
  StoredMatch record_;
  std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
  std::unique_ptr<RoomTimers> timers_;
  bool seatsTold_ = false;  ///< the seats went out (at once, or after the bot-fill pause)
  int holdTries_ = 0;
  std::vector<bool> refused_;  ///< per seat: refused before the first turn (short wallet)
  /// The seats still away when the match ended, with their places (seat, place).
  std::vector<std::pair<int, int>> awayAtEnd_;
  bool held_ = false;
  bool startWaitOver_ = false;
  bool calledOff_ = false;
  void (Referee::*stepFn_)() = nullptr;  ///< the bot's or the clock's next step, when kStepSlot is due
  Scheduler::Millis stepDue_{0};
  RejoinSeats rejoin_;
  /// Per seat: turns in a row that a clock played for its connected player (the server's, or the
  /// device's own, whose steps come when the seat's time is out).
  std::vector<int> idleTurns_;
  /// The turn being played, for the idle count.
  struct Turn {
    int seat = -1;
    bool clockPlayed = false;  ///< a clock played one of its steps
    bool acted = false;        ///< its player made a step before any clock did
  };
  Turn turn_;
  Scheduler::Millis clockArmedAt_{0};
  /// A step this close to the end of the seat's playerTime came from its device's own clock (which
  /// plays the open step at the end of the game's turn time): 1.5 s of the default 20, scaled with
  /// the clock as the server's time scale scales it.
  Scheduler::Millis DeviceClockMargin() const { return settings_.playerTime * 3 / 40; }
  std::shared_ptr<SettlementOutbox> ownOutbox_;  ///< without settings_.outbox
  /// Every accepted step in order, as the snapshot sends it (core/StepLog.h).
  std::vector<std::string> steps_;
  bool playing_ = false;
  bool ended_ = false;
  bool told_ = false;
};

}  // namespace ludo::server
