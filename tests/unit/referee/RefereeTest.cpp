// The referee on a ManualScheduler: the match runs in virtual time, nothing sleeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <tuple>

#include "core/StepLog.h"
#include "fairness/RecordVerifier.h"
#include "protocol/events/MatchEvents.h"
#include "server/LudoServer.h"
#include "server/referee/Referee.h"
#include "server/store/OpenStore.h"

namespace ludo::server {
namespace {

namespace rt = protocol::realtime;
using protocol::EventContent;
using Millis = Scheduler::Millis;

struct Sent {
  int to = 0;      ///< one member, or 0 for the room
  int except = 0;  ///< for the room: the member left out
  rt::ServerMessage message;
};

class RecordingRoom final : public RefereeRoom {
 public:
  void SendToMembers(const std::shared_ptr<const std::string>& text, int exceptActor) override {
    sent.push_back({0, exceptActor, *rt::DecodeServerMessage(*text)});
  }
  void SendToMember(int actor, const std::shared_ptr<const std::string>& text) override {
    sent.push_back({actor, 0, *rt::DecodeServerMessage(*text)});
  }
  void Expel(int actor, std::string_view reason) override {
    expelled.push_back(actor);
    reasons.push_back(std::string(reason));
    if (referee) referee->OnLeft(actor, false);
  }
  std::vector<Sent> sent;
  std::vector<int> expelled;
  std::vector<std::string> reasons;
  Referee* referee = nullptr;  ///< told of an expelled member, as the room tells it
};

/// Holds what the wallets of `balances` can (an account not listed holds any stake) and records
/// every call; `unreachableHolds` answers the next holds ServiceUnavailable, and the first
/// `unreachable` settlements fail as a store that cannot be reached does.
class RecordingSettlement final : public MatchSettlement {
 public:
  protocol::Result<StakeHold> HoldStakes(const StoredMatch& record, const SettledMatch& m) override {
    started.push_back(m);
    if (unreachableHolds > 0) {
      --unreachableHolds;
      return protocol::MakeError(protocol::ErrorCode::ServiceUnavailable, "the database is not reachable");
    }
    StakeHold hold;
    for (const auto& s : m.seats)
      if (!s.isBot && !s.refused && balances.contains(s.userId) && balances.at(s.userId) < m.stake)
        hold.shortSeats.push_back({s.userId, balances.at(s.userId)});
    hold.held = hold.shortSeats.empty();
    if (hold.held) {
      heldRecord = record;
      for (const auto& s : m.seats)
        if (!s.isBot && !s.refused) held += m.stake;
    }
    return hold;
  }
  protocol::Result<SettleOutcome> Settle(const StoredMatch& record, const SettledMatch& m) override {
    if (unreachable > 0) {
      --unreachable;
      return protocol::Error{protocol::ErrorCode::ServiceUnavailable, "the database is not reachable"};
    }
    ended.push_back(m);
    endRecord = record;
    SettleOutcome out{SettleStatus::Settled, {}, {}};
    for (const auto& seat : m.seats)
      if (!seat.isBot) out.prizes.push_back({seat.userId, seat.place == 1 ? 200 : 0, seat.place == 1 ? 1100 : 900});
    return out;
  }
  protocol::Result<std::vector<StakeRefund>> Refund(const std::string& id, std::string_view) override {
    refunded.push_back(id);
    return std::vector<StakeRefund>{};
  }
  std::map<std::string, std::int64_t> balances;
  int unreachableHolds = 0;
  int unreachable = 0;
  std::int64_t held = 0;  ///< every stake held, over every successful hold
  std::vector<SettledMatch> started, ended;
  std::vector<std::string> refunded;
  StoredMatch heldRecord, endRecord;
};

rt::FixedSeat Human(int actor, std::string id) { return rt::FixedSeat{actor, std::move(id), "", -1, false}; }
rt::FixedSeat Bot(int slot) { return rt::FixedSeat{0, "_BOT" + std::to_string(slot), "Guest100000", 3, true}; }

class RefereeTest : public ::testing::Test {
 protected:
  void Make(std::vector<rt::FixedSeat> seats, int mode = 0, Store* store = nullptr, std::uint64_t seed = 42) {
    TableTerms terms;
    terms.mode = mode;
    terms.tableType = seats.size() == 2 ? 0 : 1;
    terms.stake = 100;
    terms.seatsToFill = static_cast<int>(seats.size());
    referee = std::make_unique<Referee>(room, clock, lock, settlement, store, "r-test", terms, std::move(seats),
                                        settings, seed);
    room.referee = referee.get();
  }
  std::string SeedOf(int actor) { return std::string(63, '0') + static_cast<char>('0' + actor); }
  /// Start, then every human gives its seed and reports its board ready.
  void StartAll() {
    referee->Start();
    for (const auto& s : referee->Seats().seats) {
      if (s.isBot) continue;
      referee->OnSeed(s.actor, {referee->Seats().matchId, SeedOf(s.actor)});
      referee->OnEvent(s.actor, 179, EventContent::Int(0));
    }
    ASSERT_TRUE(referee->Started());
  }
  int ActorOf(int seat) { return referee->Seats().seats[seat].actor; }
  EventVerdict Raise(int seat, int code, EventContent content) {
    return referee->OnEvent(ActorOf(seat), code, std::move(content));
  }
  EventContent Text(const std::string& t) { return EventContent::Text(t); }
  /// The honest device of the seat whose turn it is plays its next step.
  EventVerdict PlayHonestStep() {
    const core::Match& m = referee->match();
    int seat = m.TurnSeat();
    std::string s = std::to_string(seat);
    switch (m.phase()) {
      case core::Phase::Roll:
        return Raise(seat, 50, Text("0;" + s));
      case core::Phase::Choose:
        return Raise(seat, 51, Text(std::to_string(m.BotPawn()) + ";" + s + ";" + std::to_string(m.RollValue())));
      case core::Phase::Finish:
        return Raise(seat, 178, Text(m.SeatId(seat)));
      case core::Phase::HandOver:
        return Raise(seat, 172, EventContent::Int(seat));
      case core::Phase::Over:
        break;
    }
    return EventVerdict::Refused;
  }
  /// Runs the scheduler until the match is over (bounded).
  void RunToEnd() {
    for (int i = 0; i < 100000 && !referee->Over(); ++i) {
      Millis due;
      if (!clock.NextDue(due)) break;
      clock.AdvanceTo(due);
    }
  }
  std::vector<rt::Event> Events(int code, std::size_t from = 0) const {
    std::vector<rt::Event> out;
    for (std::size_t i = from; i < room.sent.size(); ++i)
      if (const auto* e = std::get_if<rt::Event>(&room.sent[i].message); e && e->code == code) out.push_back(*e);
    return out;
  }
  template <class T>
  const T* Last() const {
    for (auto it = room.sent.rbegin(); it != room.sent.rend(); ++it)
      if (const auto* m = std::get_if<T>(&it->message)) return m;
    return nullptr;
  }
  /// The match record a device keeps, made from what the room was sent.
  fairness::MatchRecord RecordFromTheWire() const {
    fairness::MatchRecord r;
    r.matchId = referee->Seats().matchId;
    r.mode = static_cast<int>(referee->match().mode());
    for (const auto& s : Last<rt::SeatsFixed>()->seats) r.seats.push_back({s.id, s.name, s.isBot});
    r.firstSeat = Last<rt::SeatsFixed>()->firstSeat;
    r.commitment = Last<rt::SeatsFixed>()->commitment;
    r.clientSeeds = Last<rt::MatchSeeds>()->seeds;
    std::uint64_t k = 0;
    for (const auto& e : Events(50)) {
      auto roll = ludo::protocol::DiceRollEvent::Parse(ludo::protocol::MatchEventContent(e.content.text));
      if (roll) r.rolls.push_back({k++, roll->seat, roll->value});
    }
    for (const auto& e : Events(51))
      if (auto move = ludo::protocol::PawnMoveEvent::Parse(ludo::protocol::MatchEventContent(e.content.text)))
        r.moves.push_back({move->seat, move->pawn, move->value});
    const auto* reveal = Last<rt::MatchReveal>();
    r.serverSeed = reveal->serverSeed;
    r.places = reveal->places;
    r.steps = reveal->steps;
    return r;
  }

  ManualScheduler clock;
  std::mutex lock;
  RecordingRoom room;
  RecordingSettlement settlement;
  // Bots' tables tell their seats at once here; the creator's pause has a test of its own.
  RefereeSettings settings = [] {
    RefereeSettings s;
    s.botFillPause = Millis(0);
    return s;
  }();
  std::unique_ptr<Referee> referee;
};

TEST_F(RefereeTest, ATableWithBotsTellsItsSeatsAfterTheCreatorsPauseAndATableOfPlayersAtOnce) {
  settings.botFillPause = Millis(3000);
  Make({Human(1, "A1"), Human(2, "B2")});
  referee->Start();
  EXPECT_NE(Last<rt::SeatsFixed>(), nullptr) << "no bots to wait for";
  room.sent.clear();
  Make({Human(1, "A1"), Bot(0), Bot(1), Bot(2)});
  referee->Start();
  // A seed sent early (the device cannot know the match yet, but a replay could) starts nothing.
  referee->OnSeed(1, {referee->Seats().matchId, SeedOf(1)});
  referee->OnEvent(1, 179, EventContent::Int(0));
  clock.AdvanceBy(settings.botFillPause - Millis(1));
  EXPECT_EQ(Last<rt::SeatsFixed>(), nullptr);
  EXPECT_FALSE(referee->Started());
  EXPECT_EQ(settlement.started.size(), 2u) << "the stakes are held at the close";
  clock.AdvanceBy(Millis(1));
  ASSERT_NE(Last<rt::SeatsFixed>(), nullptr);
  EXPECT_TRUE(referee->Started()) << "its seed and board were there already";
  // The wait for the seeds counts from the seats' news.
  Make({Human(1, "A1"), Bot(0)});
  referee->Start();
  clock.AdvanceBy(settings.botFillPause + settings.startWait - Millis(1));
  EXPECT_FALSE(referee->Started());
  clock.AdvanceBy(Millis(1));
  EXPECT_TRUE(referee->Started());
}

TEST_F(RefereeTest, TheFirstTurnWaitsForEverySeedAndReadyReport) {
  Make({Human(1, "A1"), Human(2, "B2")});
  referee->Start();
  ASSERT_NE(Last<rt::SeatsFixed>(), nullptr);
  const rt::SeatsFixed fixed = *Last<rt::SeatsFixed>();
  const rt::SeatsFixed* seats = &fixed;
  EXPECT_EQ(seats->commitment.size(), 64u);
  EXPECT_EQ(seats->seats.size(), 2u);
  ASSERT_EQ(settlement.started.size(), 1u);
  EXPECT_EQ(settlement.started[0].stake, 100);

  EXPECT_EQ(referee->OnEvent(1, 50, Text("0;0")), EventVerdict::Refused);
  referee->OnSeed(1, {seats->matchId, "not hex"});
  EXPECT_EQ(room.sent.back().to, 1);
  referee->OnSeed(1, {seats->matchId, SeedOf(1)});
  referee->OnEvent(1, 179, EventContent::Int(0));
  referee->OnSeed(2, {seats->matchId, SeedOf(2)});
  EXPECT_FALSE(referee->Started());  // B2's board has not reported ready
  referee->OnEvent(2, 179, EventContent::Int(0));
  ASSERT_TRUE(referee->Started());
  EXPECT_EQ(Last<rt::MatchSeeds>()->seeds, (std::vector<std::string>{SeedOf(1), SeedOf(2)}));
  referee->OnSeed(2, {seats->matchId, SeedOf(3)});  // too late: the dice are fixed
  EXPECT_EQ(Last<rt::MatchSeeds>()->seeds[1], SeedOf(2));
}

TEST_F(RefereeTest, ASeatThatNeverAnswersDoesNotHoldTheStartBeyondItsWait) {
  Make({Human(1, "A1"), Human(2, "B2")});
  referee->Start();
  referee->OnSeed(1, {referee->Seats().matchId, SeedOf(1)});
  referee->OnEvent(1, 179, EventContent::Int(0));
  clock.AdvanceBy(settings.startWait - Millis(1));
  EXPECT_FALSE(referee->Started());
  clock.AdvanceBy(Millis(1));
  ASSERT_TRUE(referee->Started());
  EXPECT_EQ(Last<rt::MatchSeeds>()->seeds[1], std::string(64, '0'));
}

TEST_F(RefereeTest, TheStartWaitsForNobodyWhoIsGone) {
  // A1 is ready; B2 goes (for good, or its connection drops, or it drops and comes back) before
  // the first roll: the match starts then, not at the end of the start's wait.
  struct Case {
    const char* what;
    void (*gone)(Referee&, const std::string& matchId, const std::string& seed);
    bool seedUsed;  ///< B2's seed is among the dice's
  };
  const Case cases[] = {
      {"leaves for good", [](Referee& r, const std::string&, const std::string&) { r.OnLeft(2, false); }, false},
      {"drops", [](Referee& r, const std::string&, const std::string&) { r.OnDropped(2); }, false},
      {"drops after its seed, then comes back",
       [](Referee& r, const std::string& id, const std::string& seed) {
         r.OnSeed(2, {id, seed});
         r.OnDropped(2);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    room.sent.clear();
    Make({Human(1, "A1"), Human(2, "B2"), Bot(0), Bot(1)});
    referee->Start();
    const std::string id = referee->Seats().matchId;
    referee->OnSeed(1, {id, SeedOf(1)});
    referee->OnEvent(1, 179, EventContent::Int(0));
    EXPECT_FALSE(referee->Started());
    c.gone(*referee, id, SeedOf(2));
    ASSERT_TRUE(referee->Started()) << "nobody gone holds the first roll";
    EXPECT_EQ(Last<rt::MatchSeeds>()->seeds[1], c.seedUsed ? SeedOf(2) : std::string(64, '0'));
  }
  // Back before the first roll: the returning device is ready, and its seed (sent again with the
  // return) is taken once.
  room.sent.clear();
  Make({Human(1, "A1"), Human(2, "B2")});
  referee->Start();
  const std::string id = referee->Seats().matchId;
  referee->OnSeed(2, {id, SeedOf(2)});
  referee->OnSeed(1, {id, SeedOf(1)});
  referee->OnEvent(1, 179, EventContent::Int(0));
  referee->Rejoined(2);
  referee->OnSeed(2, {id, SeedOf(2)});
  ASSERT_TRUE(referee->Started());
  EXPECT_EQ(Last<rt::MatchSeeds>()->seeds, (std::vector<std::string>{SeedOf(1), SeedOf(2)}));
  for (const auto& sent : room.sent)
    if (const auto* error = std::get_if<rt::ErrorMessage>(&sent.message))
      ADD_FAILURE() << "the same seed again is no error, but the server said: " << error->message;
}

TEST_F(RefereeTest, ASeatThatNeverPlaysIsRemovedAfterThreeTurnsAndTheMatchGoesOn) {
  // Which seats play on their own (a human that acts on its turns); the others leave every turn to
  // the server's clock, except for the turns named in `actsOnTurn` (counted from 0).
  struct Case {
    const char* what;
    std::vector<rt::FixedSeat> seats;
    std::vector<int> idle;                ///< seats that leave their turns to the clock
    std::map<int, int> actsOnTurn;        ///< an idle seat that acts on this one turn of its own
    int dropped = -1;                     ///< a seat whose connection dropped at the start (kept in its hold)
    std::vector<std::string> removed;     ///< the ids removed as idle, in order
    int firstRemovedOnTurn = 2;           ///< the first removed seat goes during this turn of its own
    std::vector<int> late = {};           ///< seats whose every step comes as their device's clock runs out
  };
  const std::vector<Case> cases = {
      {"one idle seat", {Human(1, "A1"), Human(2, "B2"), Bot(0), Bot(1)}, {0}, {}, -1, {"A1"}},
      {"two idle seats", {Human(1, "A1"), Human(2, "B2"), Bot(0), Bot(1)}, {0, 1}, {}, -1, {"A1", "B2"}},
      {"three idle seats", {Human(1, "A1"), Human(2, "B2"), Human(3, "C3"), Bot(0)}, {0, 1, 2}, {}, -1,
       {"A1", "B2", "C3"}},
      {"an idle seat that acts once is not removed before three more", {Human(1, "A1"), Bot(0), Bot(1)}, {0}, {{0, 2}},
       -1, {"A1"}, 5},
      {"a dropped seat in its hold is not idle", {Human(1, "A1"), Human(2, "B2"), Bot(0), Bot(1)}, {0}, {}, 0, {}},
      {"a seat whose device's own clock plays every step", {Human(1, "A1"), Human(2, "B2"), Bot(0)}, {}, {}, -1,
       {"A1"}, 2, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    room.sent.clear();
    room.expelled.clear();
    room.reasons.clear();
    settings.rejoinGrace = Millis(24 * 3600 * 1000);  // the hold outlasts the match
    Make(c.seats, 0);
    StartAll();
    if (c.dropped >= 0) referee->OnDropped(ActorOf(c.dropped));
    int removedOnTurn = -1;
    for (int i = 0; i < 200000 && !referee->Over(); ++i) {
      const core::Match& m = referee->match();
      const int seat = m.TurnSeat();
      int turnsDone = 0;
      for (const auto& step : referee->Snapshot().steps) turnsDone += step == core::HandOverStep(seat);
      const bool idle = std::find(c.idle.begin(), c.idle.end(), seat) != c.idle.end();
      auto acts = c.actsOnTurn.find(seat);
      const bool playsNow = !m.IsBot(seat) && seat != c.dropped &&
                            (!idle || (acts != c.actsOnTurn.end() && acts->second == turnsDone));
      if (playsNow) {
        if (std::find(c.late.begin(), c.late.end(), seat) != c.late.end())
          clock.AdvanceBy(settings.playerTime - Millis(500));  // its device's clock, not its player
        PlayHonestStep();
        if (removedOnTurn < 0 && Last<rt::PlayerLeft>() != nullptr) removedOnTurn = turnsDone;
        continue;
      }
      Millis due;
      if (!clock.NextDue(due)) break;
      clock.AdvanceTo(due);
      if (removedOnTurn < 0 && Last<rt::PlayerLeft>() != nullptr) removedOnTurn = turnsDone;
    }
    ASSERT_TRUE(referee->Over());
    if (!c.removed.empty()) {
      EXPECT_EQ(removedOnTurn, c.firstRemovedOnTurn);
    }
    std::vector<std::string> removed;
    for (const auto& sent : room.sent)
      if (const auto* left = std::get_if<rt::PlayerLeft>(&sent.message)) {
        EXPECT_EQ(left->reason, "idle");
        EXPECT_EQ(sent.to, 0) << "every device is told, the removed one's too";
        removed.push_back(left->nickname);
      }
    EXPECT_EQ(removed, c.removed);
    EXPECT_TRUE(room.expelled.empty()) << "a connected member stays in the room until its device leaves";
    // A removed seat takes no place; every other seat does (the last one playing, last).
    const auto* reveal = Last<rt::MatchReveal>();
    ASSERT_NE(reveal, nullptr);
    for (const auto& id : c.removed)
      EXPECT_EQ(std::count(reveal->places.begin(), reveal->places.end(), id), 0) << id;
    EXPECT_EQ(reveal->places.size(), c.seats.size() - c.removed.size());
  }
}

TEST_F(RefereeTest, ARollRequestIsAnsweredWithTheServersFaceToEveryDevice) {
  Make({Human(1, "A1"), Human(2, "B2")});
  StartAll();
  std::size_t mark = room.sent.size();
  EXPECT_EQ(Raise(0, 50, Text("6;0")), EventVerdict::Answered);
  auto rolls = Events(50, mark);
  ASSERT_EQ(rolls.size(), 1u);
  EXPECT_EQ(rolls[0].sender, rt::kServerActor);
  EXPECT_EQ(room.sent.back().except, 0);  // the roller too
  EXPECT_EQ(rolls[0].content.text.substr(1), ";0");
  EXPECT_EQ(referee->match().RollValue(), rolls[0].content.text[0] - '0');
}

TEST_F(RefereeTest, CheatsAreRefusedToTheCheaterAndChangeNothing) {
  Make({Human(1, "A1"), Human(2, "B2")});
  StartAll();
  // Play honestly until seat 0 chooses among some of its pawns, not all.
  const core::Match& m = referee->match();
  for (int i = 0; i < 5000; ++i) {
    if (m.TurnSeat() == 0 && m.phase() == core::Phase::Choose) {
      auto movable = m.MovableFor(0, m.RollValue());
      if (movable.count >= 1 && movable.count < 4) break;
    }
    PlayHonestStep();
  }
  ASSERT_EQ(m.phase(), core::Phase::Choose);
  ASSERT_EQ(m.TurnSeat(), 0);
  auto movable = m.MovableFor(0, m.RollValue());
  int blocked = 0;
  while (movable.contains(blocked)) ++blocked;
  const std::string v = std::to_string(m.RollValue());
  const std::string other = std::to_string(m.RollValue() % 6 + 1);

  struct Cheat {
    const char* what;
    int seat;
    int code;
    EventContent content;
  };
  const Cheat cheats[] = {
      {"a second roll on its turn", 0, 50, Text("6;0")},
      {"a roll in another seat's name", 0, 50, Text("6;1")},
      {"a roll off its turn", 1, 50, Text("6;1")},
      {"moving another seat's pawn", 0, 51, Text("0;1;" + v)},
      {"moving off its turn", 1, 51, Text("0;1;" + v)},
      {"a pawn the roll does not allow", 0, 51, Text(std::to_string(blocked) + ";0;" + v)},
      {"a move with another value than the roll", 0, 51, Text(std::to_string(movable.pawns[0]) + ";0;" + other)},
      {"handing over before moving", 0, 172, EventContent::Int(0)},
      {"handing over off its turn", 1, 172, EventContent::Int(1)},
      {"claiming a finish", 0, 178, Text("A1")},
      {"claiming a finish off its turn", 1, 178, Text("B2")},
      {"a finish in another's name", 1, 178, Text("A1")},
      {"sending a pawn home", 0, 52, Text("0;1")},
      {"a malformed move", 0, 51, Text("x;0;" + v)},
  };
  const std::string board = m.BoardText();
  for (const Cheat& c : cheats) {
    std::size_t mark = room.sent.size();
    EXPECT_EQ(Raise(c.seat, c.code, c.content), EventVerdict::Refused) << c.what;
    ASSERT_EQ(room.sent.size(), mark + 1) << c.what << ": something was relayed";
    EXPECT_EQ(room.sent[mark].to, ActorOf(c.seat)) << c.what;
    const auto* error = std::get_if<rt::ErrorMessage>(&room.sent[mark].message);
    ASSERT_NE(error, nullptr) << c.what;
    EXPECT_EQ(error->code, protocol::ErrorCode::EventRefused) << c.what;
    EXPECT_FALSE(error->message.empty()) << c.what;
    EXPECT_EQ(m.BoardText(), board) << c.what;
    EXPECT_EQ(m.phase(), core::Phase::Choose) << c.what;
  }

  // The honest move is relayed to the others, and the same move twice is refused.
  std::string move = std::to_string(movable.pawns[0]) + ";0;" + v;
  std::size_t mark = room.sent.size();
  EXPECT_EQ(Raise(0, 51, Text(move)), EventVerdict::Relayed);
  EXPECT_EQ(room.sent[mark].except, ActorOf(0));
  if (m.TurnSeat() == 0 && m.phase() != core::Phase::Choose) {
    EXPECT_EQ(Raise(0, 51, Text(move)), EventVerdict::Refused);
  }
}

TEST_F(RefereeTest, ASilentSeatIsPlayedByTheServerOnlyWhenItsClockRunsOut) {
  Make({Human(1, "A1"), Human(2, "B2")});
  StartAll();
  std::size_t mark = room.sent.size();
  clock.AdvanceBy(settings.playerTime + settings.grace - Millis(1));
  EXPECT_TRUE(Events(50, mark).empty());
  clock.AdvanceBy(Millis(1));
  auto rolls = Events(50, mark);
  ASSERT_EQ(rolls.size(), 1u);
  EXPECT_EQ(rolls[0].sender, rt::kServerActor);
  // An action of the seat restarts its clock.
  if (referee->match().TurnSeat() == 0 && referee->match().phase() == core::Phase::Choose) {
    clock.AdvanceBy(settings.playerTime);
    PlayHonestStep();
    mark = room.sent.size();
    clock.AdvanceBy(settings.playerTime);
    EXPECT_TRUE(Events(51, mark).empty());
  }
}

TEST_F(RefereeTest, BotsAndASilentPlayerArePlayedToTheEndWithDiceAnyoneCanVerify) {
  settings.idleTurns = 0;  // the silent player is played to the end, not removed
  Make({Human(1, "A1"), Bot(0), Bot(1), Bot(2)}, /*Quick*/ 2);
  referee->Start();  // the player never answers: the start waits, then its clock plays it
  RunToEnd();
  ASSERT_TRUE(referee->Over());

  const auto* reveal = Last<rt::MatchReveal>();
  ASSERT_NE(reveal, nullptr);
  ASSERT_EQ(reveal->places.size(), 4u);
  const core::Match& m = referee->match();
  for (std::size_t i = 0; i < m.Places().size(); ++i) EXPECT_EQ(reveal->places[i], m.SeatId(m.Places()[i]));
  for (const auto& e : Events(50)) EXPECT_EQ(e.sender, rt::kServerActor);
  for (const auto& e : Events(51)) EXPECT_EQ(e.sender, rt::kServerActor);

  fairness::Verdict verdict = fairness::VerifyRecord(RecordFromTheWire());
  EXPECT_TRUE(verdict.verified) << verdict.message;

  ASSERT_EQ(settlement.ended.size(), 1u);
  int first = 0;
  for (const auto& s : settlement.ended[0].seats) first += s.place == 1;
  EXPECT_EQ(first, 1);
  // The record's end goes with the settlement, in one store transaction.
  const StoredMatch& saved = settlement.endRecord;
  EXPECT_EQ(saved.id, referee->Seats().matchId);
  EXPECT_EQ(saved.rolls.size(), Events(50).size());
  EXPECT_EQ(saved.serverSeed, reveal->serverSeed);
  EXPECT_NE(saved.endedAtMs, 0);
}

const rt::ErrorMessage* ErrorTo(const RecordingRoom& room, int actor) {
  for (auto it = room.sent.rbegin(); it != room.sent.rend(); ++it)
    if (const auto* e = std::get_if<rt::ErrorMessage>(&it->message); e && it->to == actor) return e;
  return nullptr;
}

TEST_F(RefereeTest, AShortWalletIsRefusedItsSeatAndTheOthersPlayOnWhatTheyHold) {
  settlement.balances = {{"A1", 500}, {"B2", 30}, {"C3", 100}};
  settings.idleTurns = 0;  // A1 and C3 leave their turns to the clock: played to the end, not removed
  Make({Human(1, "A1"), Human(2, "B2"), Human(3, "C3"), Bot(0)});
  referee->Start();
  // B2 is told why, with its coins, and leaves before the first turn; the others are held again.
  const rt::ErrorMessage* told = ErrorTo(room, 2);
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(told->code, protocol::ErrorCode::NotEnoughCoins);
  EXPECT_NE(told->message.find("stake is 100 coins and you have 30"), std::string::npos) << told->message;
  EXPECT_FALSE(referee->match().Playing(1));
  EXPECT_EQ(referee->OnEvent(2, 50, Text("0;1")), EventVerdict::Refused);
  ASSERT_EQ(settlement.started.size(), 2u);
  EXPECT_TRUE(settlement.started[1].seats[1].refused);
  EXPECT_TRUE(referee->Held());
  EXPECT_EQ(settlement.held, 200);  // A1 and C3 only

  for (int actor : {1, 3}) {
    referee->OnSeed(actor, {referee->Seats().matchId, SeedOf(actor)});
    referee->OnEvent(actor, 179, EventContent::Int(0));
  }
  ASSERT_TRUE(referee->Started());  // B2's seat is not waited for
  RunToEnd();
  ASSERT_TRUE(referee->Over());
  ASSERT_EQ(settlement.ended.size(), 1u);
  const SettledMatch& end = settlement.ended[0];
  EXPECT_TRUE(end.seats[1].refused);
  EXPECT_EQ(end.seats[1].place, 0);
  // What the prizes are paid from is what was held: the stakes of the seats not refused.
  std::int64_t heldAtEnd = 0;
  for (const auto& seat : end.seats)
    if (!seat.isBot && !seat.refused) heldAtEnd += end.stake;
  EXPECT_EQ(heldAtEnd, settlement.held);
  EXPECT_EQ(Last<rt::MatchReveal>()->places.size(), 3u);
}

TEST_F(RefereeTest, WithFewerThanTwoSeatsThatCanHoldTheStakeNothingIsPlayedOrHeld) {
  settlement.balances = {{"A1", 500}, {"B2", 99}};
  Make({Human(1, "A1"), Human(2, "B2")});
  referee->Start();
  EXPECT_TRUE(referee->CalledOff());
  EXPECT_FALSE(referee->Started());
  EXPECT_EQ(settlement.held, 0);
  EXPECT_TRUE(settlement.ended.empty());
  ASSERT_NE(ErrorTo(room, 1), nullptr);
  EXPECT_NE(ErrorTo(room, 1)->message.find("not played"), std::string::npos);
  EXPECT_EQ(ErrorTo(room, 2)->code, protocol::ErrorCode::NotEnoughCoins);
  referee->OnLeft(1, false);  // the devices leave on the answer: still nothing to settle
  referee->Close();
  EXPECT_TRUE(settlement.ended.empty());
}

TEST_F(RefereeTest, TheFirstRollWaitsForTheHoldAndAnUnreachableWalletIsTriedAgain) {
  settlement.unreachableHolds = 1;
  Make({Human(1, "A1"), Bot(0)});
  referee->Start();
  referee->OnSeed(1, {referee->Seats().matchId, SeedOf(1)});
  referee->OnEvent(1, 179, EventContent::Int(0));
  EXPECT_FALSE(referee->Started());
  clock.AdvanceBy(settings.holdRetry);
  EXPECT_TRUE(referee->Held());
  EXPECT_TRUE(referee->Started());
  EXPECT_EQ(settlement.started.size(), 2u);

  // A wallet that stays unreachable calls the match off; nothing is held.
  settlement = RecordingSettlement{};
  settlement.unreachableHolds = 100;
  room.sent.clear();
  Make({Human(1, "A1"), Bot(0)});
  referee->Start();
  for (int i = 0; i < settings.holdTries; ++i) clock.AdvanceBy(settings.holdRetry);
  EXPECT_TRUE(referee->CalledOff());
  EXPECT_EQ(settlement.started.size(), static_cast<std::size_t>(settings.holdTries));
  EXPECT_EQ(settlement.held, 0);
}

TEST_F(RefereeTest, APlayerWhoLeavesTakesNoPlaceAndTheOtherWins) {
  Make({Human(1, "A1"), Human(2, "B2")});
  StartAll();
  referee->OnLeft(1, /*inactive*/ true);  // may come back: the seat plays on
  EXPECT_FALSE(referee->Over());
  referee->OnLeft(1, false);
  ASSERT_TRUE(referee->Over());
  EXPECT_EQ(Last<rt::MatchReveal>()->places, std::vector<std::string>{"B2"});
  ASSERT_EQ(settlement.ended.size(), 1u);
  EXPECT_EQ(settlement.ended[0].seats[0].place, 0);
  EXPECT_EQ(settlement.ended[0].seats[1].place, 1);
}

TEST_F(RefereeTest, TimedWorkOfAGoneRefereeDoesNothing) {
  Make({Human(1, "A1"), Bot(0), Bot(1), Bot(2)});
  StartAll();
  ASSERT_GT(clock.Pending(), 0u);
  referee.reset();
  std::size_t sent = room.sent.size();
  clock.AdvanceBy(Millis(120000));
  EXPECT_EQ(room.sent.size(), sent);
}

// ---------------------------------------------------------------- a dropped seat and its return

/// A fresh match of the referee's seats with the snapshot's steps replayed: what a returning
/// device builds.
core::Match Rebuilt(const Referee& referee, const rt::MatchSnapshot& snap) {
  core::MatchSetup setup;
  setup.mode = referee.match().mode();
  for (const auto& s : referee.Seats().seats) setup.seats.push_back({s.id, s.isBot});
  setup.firstSeat = referee.Seats().firstSeat;
  core::Match m = core::Match::Create(setup).value();
  auto replayed = core::ReplaySteps(m, snap.steps);
  EXPECT_TRUE(replayed.ok()) << replayed.refusal().text;
  return m;
}

/// Applies a match event as the returning device receives it.
void Follow(core::Match& m, const rt::Event& e) {
  protocol::MatchEventContent c = e.content.type == protocol::ContentType::Int
                                      ? protocol::MatchEventContent{e.content.intValue}
                                      : protocol::MatchEventContent{e.content.text};
  if (e.code == 50) {
    if (auto r = protocol::DiceRollEvent::Parse(c)) (void)m.ApplyRoll(r->seat, r->value);
  } else if (e.code == 51) {
    if (auto r = protocol::PawnMoveEvent::Parse(c)) (void)m.ApplyMove(r->seat, r->pawn, r->value);
  } else if (e.code == 172) {
    if (auto r = protocol::NextPlayerTurnEvent::Parse(c)) (void)m.ApplyHandOver(r->seat);
  } else if (e.code == 178) {
    if (auto r = protocol::FinishedGameEvent::Parse(c); r && m.SeatOf(r->playerId) >= 0 && !m.Over())
      (void)m.ApplyFinish(m.SeatOf(r->playerId));
  }
}

TEST_F(RefereeTest, ADeviceThatComesBackIsToldWhichOtherSeatsAreAway) {
  Make({Human(1, "A1"), Human(2, "B2"), Human(3, "C3"), Bot(0)});
  StartAll();
  for (int actor : {2, 3}) {
    referee->OnLeft(actor, /*inactive*/ true);
    referee->OnDropped(actor);
  }
  std::size_t mark = room.sent.size();
  referee->Rejoined(2);
  std::vector<std::pair<int, bool>> toReturning;  // (seat, away) sent to actor 2 alone
  for (std::size_t i = mark; i < room.sent.size(); ++i)
    if (const auto* away = std::get_if<rt::SeatAway>(&room.sent[i].message); away && room.sent[i].to == 2)
      toReturning.emplace_back(away->seat, away->away);
  EXPECT_EQ(toReturning, (std::vector<std::pair<int, bool>>{{2, true}}));
  EXPECT_TRUE(std::holds_alternative<rt::MatchSnapshot>(room.sent.back().message)) << "the snapshot comes last";
}

TEST_F(RefereeTest, ADroppedSeatIsPlayedByTheServerAndComesBackToTheSameMatch) {
  Make({Human(1, "A1"), Human(2, "B2"), Bot(0), Bot(1)});
  StartAll();
  ASSERT_TRUE(referee->KeepsSeat(2));
  referee->OnLeft(2, /*inactive*/ true);
  referee->OnDropped(2);
  const auto* away = Last<rt::SeatAway>();
  ASSERT_NE(away, nullptr);
  EXPECT_EQ(away->seat, 1);
  EXPECT_TRUE(away->away);
  EXPECT_EQ(away->graceMs, settings.rejoinGrace.count());
  ASSERT_TRUE(referee->HeldFor("B2", "r-test").has_value());
  EXPECT_FALSE(referee->HeldFor("A1", "r-test").has_value());

  // Seat 0 plays at once; the away seat is played without waiting for its clock.
  std::size_t mark = room.sent.size();
  for (Millis t{0}; t < settings.rejoinGrace - Millis(1000); t += Millis(100)) {
    if (referee->match().TurnSeat() == 0) PlayHonestStep();
    clock.AdvanceBy(Millis(100));
  }
  int handedBySever = 0;
  for (const auto& e : Events(172, mark)) handedBySever += e.sender == rt::kServerActor && e.content.intValue == 1;
  EXPECT_GE(handedBySever, 2) << "an away seat's turns go at the bots' pace, not at its 23 s clock";

  referee->Rejoined(2);
  EXPECT_FALSE(referee->Away(1));
  EXPECT_FALSE(Last<rt::SeatAway>()->away);
  const auto* snap = Last<rt::MatchSnapshot>();
  ASSERT_NE(snap, nullptr);
  EXPECT_EQ(room.sent.back().to, 2);
  core::Match rebuilt = Rebuilt(*referee, *snap);
  EXPECT_EQ(rebuilt.BoardText(), referee->match().BoardText());
  EXPECT_EQ(snap->board, referee->match().BoardText());
  EXPECT_EQ(rebuilt.TurnSeat(), snap->turnSeat);
  EXPECT_EQ(core::PhaseName(rebuilt.phase()), snap->phase);
  EXPECT_EQ(snap->rolls.size(), Events(50).size());
  clock.AdvanceBy(settings.rejoinGrace);
  EXPECT_TRUE(room.expelled.empty());
}

TEST_F(RefereeTest, ADeviceLateWithAStepTheServerPlayedIsRefusedAndGetsTheMatchBackOnRequest) {
  Make({Human(1, "A1"), Human(2, "B2")});
  const std::string matchId = referee->Seats().matchId;
  referee->Start();
  EXPECT_FALSE(referee->Resync(1, matchId).empty()) << "nothing to resend before the first turn";
  for (int actor : {1, 2}) {
    referee->OnSeed(actor, {matchId, SeedOf(actor)});
    referee->OnEvent(actor, 179, EventContent::Int(0));
  }
  const int seat = referee->match().TurnSeat();
  // The seat's device is late: the server rolls for it, and the device's own request then finds
  // the roll taken.
  clock.AdvanceBy(settings.playerTime + settings.grace);
  ASSERT_EQ(Events(50).size(), 1u);
  EXPECT_EQ(Raise(seat, 50, Text("0;" + std::to_string(seat))), EventVerdict::Refused);

  const std::size_t mark = room.sent.size();
  EXPECT_EQ(referee->Resync(ActorOf(seat), matchId), "");
  ASSERT_EQ(room.sent.size(), mark + 1);
  EXPECT_EQ(room.sent.back().to, ActorOf(seat)) << "the snapshot goes to the asking device alone";
  const auto* snap = std::get_if<rt::MatchSnapshot>(&room.sent.back().message);
  ASSERT_NE(snap, nullptr);
  EXPECT_EQ(Rebuilt(*referee, *snap).BoardText(), referee->match().BoardText());
  EXPECT_EQ(snap->phase, core::PhaseName(referee->match().phase()));

  // Nobody else is sent anything, and only a seated member of this match may ask.
  for (const auto& [actor, id] : std::vector<std::pair<int, std::string>>{{7, matchId}, {1, "r-test-other"}})
    EXPECT_FALSE(referee->Resync(actor, id).empty()) << actor << " " << id;
  EXPECT_EQ(room.sent.size(), mark + 1);
}

TEST_F(RefereeTest, AGraceWithoutAReturnTakesTheSeatOutAndALeaveKeepsNone) {
  Make({Human(1, "A1"), Human(2, "B2"), Human(3, "C3")});
  StartAll();
  referee->OnLeft(2, true);
  referee->OnDropped(2);
  clock.AdvanceBy(settings.rejoinGrace - Millis(1));
  EXPECT_TRUE(room.expelled.empty());
  EXPECT_TRUE(referee->match().Playing(1));
  clock.AdvanceBy(Millis(1));
  EXPECT_EQ(room.expelled, std::vector<int>{2});
  EXPECT_TRUE(referee->match().Left(1));
  EXPECT_FALSE(referee->HoldsAwaySeats());
  EXPECT_FALSE(referee->Over());
  // A deliberate leave: nothing is kept, and the seat cannot be claimed back.
  referee->OnLeft(3, false);
  EXPECT_FALSE(referee->KeepsSeat(3));
  referee->OnDropped(3);
  EXPECT_FALSE(referee->HeldFor("C3", "r-test").has_value());
}

TEST_F(RefereeTest, ASeatGivenUpWhileAwayIsKeptForItsNextSignInWithItsPlaceAndCoins) {
  SeatLosses losses;
  settings.seatLosses = &losses;
  // Its hold passes: it leaves as the last of the three still playing, its stake stays.
  Make({Human(1, "A1"), Human(2, "B2"), Human(3, "C3")});
  StartAll();
  referee->OnDropped(2);
  clock.AdvanceBy(settings.rejoinGrace);
  auto lost = losses.Take("B2", clock.Now());
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->reason, rt::kSeatLostAway);
  EXPECT_EQ(std::make_tuple(lost->room, lost->matchId, lost->place, lost->seats, lost->stake, lost->prize),
            std::make_tuple(std::string("r-test"), referee->Seats().matchId, 3, 3, std::int64_t{100}, std::int64_t{0}));
  EXPECT_FALSE(losses.Take("B2", clock.Now())) << "told once";
  EXPECT_FALSE(losses.Take("A1", clock.Now())) << "a seat at the table is told at the table";

  // The match ends while it is away (the server played it on): its place and its prize.
  settings.rejoinGrace = Millis(24 * 3600 * 1000);
  Make({Human(1, "A1"), Bot(0)});
  StartAll();
  referee->OnDropped(1);
  RunToEnd();
  ASSERT_TRUE(referee->Over());
  lost = losses.Take("A1", clock.Now());
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->reason, rt::kSeatLostEnded);
  const bool first = Last<rt::MatchReveal>()->places.at(0) == "A1";
  EXPECT_EQ(lost->place, first ? 1 : 2);
  EXPECT_EQ(lost->prize, first ? 200 : 0) << "the settlement's prize, once paid";
}

TEST(SeatLossesTest, KeepsEachAccountsLastLossForAWhileAndWithinItsCapacity) {
  using Millis = SeatLosses::Millis;
  SeatLosses losses(2, Millis(1000));
  auto lost = [](int place) { return rt::SeatLost{"r", "m", "away", place, 2, 1, 0}; };
  losses.Put("a", lost(1), Millis(0));
  losses.Put("a", lost(2), Millis(10));  // the later one replaces it
  losses.Put("b", lost(1), Millis(20));
  losses.Put("c", lost(1), Millis(30));  // over capacity: the oldest goes
  EXPECT_FALSE(losses.Take("a", Millis(40)));
  EXPECT_TRUE(losses.Take("c", Millis(40)));
  EXPECT_FALSE(losses.Take("b", Millis(1021))) << "too old to tell";
  losses.Put("a", lost(2), Millis(2000));
  auto again = losses.Take("a", Millis(2000));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->place, 2);
  EXPECT_EQ(losses.size(), 0u);
}

TEST_F(RefereeTest, TheSnapshotAndTheStreamAfterItKeepTheReturningBoardEqualToTheServers) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    room.sent.clear();
    room.expelled.clear();
    settings.idleTurns = 0;  // the humans leave a quarter of their steps to the clock: never idle here
    Make({Human(1, "A1"), Human(2, "B2"), Bot(0), Bot(1)}, static_cast<int>(seed % 3), nullptr, seed);
    StartAll();
    std::mt19937_64 pick(seed);
    // Some play, then the drop, some time away, and the return.
    for (int i = 0, n = static_cast<int>(pick() % 40); i < n && !referee->Over(); ++i) {
      PlayHonestStep();
      Millis due;
      if (clock.NextDue(due)) clock.AdvanceTo(due);
    }
    if (referee->Over()) continue;
    referee->OnLeft(2, true);
    referee->OnDropped(2);
    clock.AdvanceBy(Millis(static_cast<std::int64_t>(pick() % 50000)));
    if (referee->Over()) continue;
    referee->Rejoined(2);
    const auto* snap = Last<rt::MatchSnapshot>();
    ASSERT_NE(snap, nullptr);
    core::Match device = Rebuilt(*referee, *snap);
    ASSERT_EQ(device.BoardText(), referee->match().BoardText());
    std::size_t cursor = room.sent.size();
    for (int i = 0; i < 5000 && !referee->Over(); ++i) {
      const int seat = referee->match().TurnSeat();
      if (!referee->match().IsBot(seat) && pick() % 4 != 0) {
        // The returning device's own accepted steps are not echoed back: it applies them itself
        // (its roll request is answered by the server's 50, which it receives).
        core::Match before = referee->match();
        if (PlayHonestStep() == EventVerdict::Relayed && seat == 1) {
          if (before.phase() == core::Phase::Choose) (void)device.ApplyMove(1, before.BotPawn(), before.RollValue());
          if (before.phase() == core::Phase::HandOver) (void)device.ApplyHandOver(1);
          if (before.phase() == core::Phase::Finish) (void)device.ApplyFinish(1);
        }
      } else {
        Millis due;
        if (!clock.NextDue(due)) break;
        clock.AdvanceTo(due);
      }
      for (; cursor < room.sent.size(); ++cursor) {
        const Sent& out = room.sent[cursor];
        if (out.to != 0 && out.to != 2) continue;
        if (out.to == 0 && out.except == 2) continue;
        if (const auto* e = std::get_if<rt::Event>(&out.message)) Follow(device, *e);
      }
      ASSERT_EQ(device.BoardText(), referee->match().BoardText()) << "after step " << i;
      ASSERT_EQ(device.TurnSeat(), referee->match().TurnSeat());
    }
    EXPECT_TRUE(referee->Over());
    EXPECT_EQ(device.Places(), referee->match().Places());
  }
}

TEST_F(RefereeTest, AnEndTheStoreCannotTakeYetIsPendingThenEachSeatHearsItsOwnPrize) {
  settlement.unreachable = 2;
  Make({Human(1, "A1"), Human(2, "B2")});
  StartAll();
  referee->OnLeft(1, false);
  ASSERT_TRUE(referee->Over());
  ASSERT_NE(Last<rt::MatchReveal>(), nullptr);
  EXPECT_EQ(Last<rt::MatchReveal>()->prizes, rt::kPrizesPending);
  EXPECT_EQ(Last<rt::MatchSettled>(), nullptr) << "nothing is paid while the store is away";

  clock.AdvanceBy(Millis(500));  // the first retry fails too
  EXPECT_TRUE(settlement.ended.empty());
  EXPECT_EQ(Last<rt::MatchSettled>(), nullptr);
  clock.AdvanceBy(Millis(1000));  // the backoff doubled: the second retry lands
  ASSERT_EQ(settlement.ended.size(), 1u);
  std::map<int, rt::MatchSettled> heard;
  for (const auto& sent : room.sent)
    if (const auto* m = std::get_if<rt::MatchSettled>(&sent.message)) heard[sent.to] = *m;
  ASSERT_EQ(heard.size(), 2u) << "each seat is told, on its own";
  EXPECT_EQ(heard[2].status, rt::kPrizesPaid);
  EXPECT_EQ(heard[2].coins, 200);
  EXPECT_EQ(heard[2].balance, 1100);
  EXPECT_EQ(heard[1].coins, 0);
  EXPECT_EQ(heard[1].balance, 900);
  clock.AdvanceBy(Millis(60000));
  EXPECT_EQ(settlement.ended.size(), 1u) << "a landed result is not applied again";
}

TEST_F(RefereeTest, AStoppedMatchIsRefundedAndNobodyWinsIt) {
  Make({Human(1, "A1"), Human(2, "B2"), Bot(0), Bot(1)});
  StartAll();
  referee->Abort("drain limit", "This server is restarting: the stakes are being returned");
  EXPECT_TRUE(referee->Over());
  EXPECT_EQ(settlement.refunded, std::vector<std::string>{referee->Seats().matchId});
  EXPECT_TRUE(settlement.ended.empty());
  EXPECT_EQ(Last<rt::MatchReveal>(), nullptr) << "no places are given out";
  ASSERT_NE(Last<rt::ServerNotice>(), nullptr);
  ASSERT_NE(Last<rt::MatchSettled>(), nullptr);
  EXPECT_EQ(Last<rt::MatchSettled>()->status, rt::kPrizesRefused);
  std::size_t mark = room.sent.size();
  referee->Close();  // the room goes away afterwards: nothing more
  clock.AdvanceBy(Millis(60000));
  EXPECT_EQ(room.sent.size(), mark);
  EXPECT_TRUE(settlement.ended.empty());
}

// The drain's default must let a running match end: four-seat matches of every mode, one quick
// player and three bots at the real pace, over several seeds (the longest about 40 minutes), end
// within half of it (people play slower than the quick player here).
TEST_F(RefereeTest, AFourSeatMatchWithBotsEndsWellWithinTheDefaultDrain) {
  Millis longest{0};
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    Make({Human(1, "A1"), Bot(0), Bot(1), Bot(2)}, static_cast<int>(seed % 3), nullptr, seed);
    StartAll();
    const Millis start = clock.Now();
    for (int i = 0; i < 100000 && !referee->Over(); ++i) {
      if (!referee->match().IsBot(referee->match().TurnSeat()) && PlayHonestStep() != EventVerdict::Refused) continue;
      Millis due;
      if (!clock.NextDue(due)) break;
      clock.AdvanceTo(due);
    }
    ASSERT_TRUE(referee->Over()) << "seed " << seed;
    longest = std::max(longest, clock.Now() - start);
  }
  std::cout << "longest four-seat match: " << longest.count() / 1000 << " s\n";
  EXPECT_LT(2 * longest.count(), ServerOptions{}.drainSeconds * 1000);
}

}  // namespace
}  // namespace ludo::server
