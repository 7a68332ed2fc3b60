// The referee on a ManualScheduler: the match runs in virtual time, nothing sleeps.
#include <gtest/gtest.h>

#include <filesystem>

#include "fairness/RecordVerifier.h"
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
  void Expel(int actor) override {
    expelled.push_back(actor);
    if (referee) referee->OnLeft(actor, false);
  }
  std::vector<Sent> sent;
  std::vector<int> expelled;
  Referee* referee = nullptr;  ///< told of an expelled member, as the room tells it
};

class RecordingSettlement final : public MatchSettlement {
 public:
  void MatchStarted(const SettledMatch& m) override { started.push_back(m); }
  void MatchEnded(const SettledMatch& m) override { ended.push_back(m); }
  std::vector<SettledMatch> started, ended;
};

rt::FixedSeat Human(int actor, std::string id) { return rt::FixedSeat{actor, std::move(id), "", -1, false}; }
rt::FixedSeat Bot(int slot) { return rt::FixedSeat{0, "_BOT" + std::to_string(slot), "Guest100000", 3, true}; }

class RefereeTest : public ::testing::Test {
 protected:
  void Make(std::vector<rt::FixedSeat> seats, int mode = 0, Store* store = nullptr) {
    TableTerms terms;
    terms.mode = mode;
    terms.tableType = seats.size() == 2 ? 0 : 1;
    terms.stake = 100;
    terms.seatsToFill = static_cast<int>(seats.size());
    referee = std::make_unique<Referee>(room, clock, lock, settlement, store, "r-test", terms, std::move(seats),
                                        settings, 42);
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
  void PlayHonestStep() {
    const core::Match& m = referee->match();
    int seat = m.TurnSeat();
    std::string s = std::to_string(seat);
    switch (m.phase()) {
      case core::Phase::Roll:
        Raise(seat, 50, Text("0;" + s));
        break;
      case core::Phase::Choose:
        Raise(seat, 51, Text(std::to_string(m.BotPawn()) + ";" + s + ";" + std::to_string(m.RollValue())));
        break;
      case core::Phase::Finish:
        Raise(seat, 178, Text(m.SeatId(seat)));
        break;
      case core::Phase::HandOver:
        Raise(seat, 172, EventContent::Int(seat));
        break;
      case core::Phase::Over:
        break;
    }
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
    r.commitment = Last<rt::SeatsFixed>()->commitment;
    r.clientSeeds = Last<rt::MatchSeeds>()->seeds;
    std::uint64_t k = 0;
    for (const auto& e : Events(50)) {
      int value = e.content.text[0] - '0';
      r.rolls.push_back({k++, e.content.text[2] - '0', value});
    }
    r.serverSeed = Last<rt::MatchReveal>()->serverSeed;
    return r;
  }

  ManualScheduler clock;
  std::mutex lock;
  RecordingRoom room;
  RecordingSettlement settlement;
  RefereeSettings settings;
  std::unique_ptr<Referee> referee;
};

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
  std::string error;
  auto dir = std::filesystem::temp_directory_path() / ("ludo-referee-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto store = OpenStore("sqlite:" + (dir / "t.db").string(), error);
  ASSERT_TRUE(store) << error;
  Make({Human(1, "A1"), Bot(0), Bot(1), Bot(2)}, /*Quick*/ 2, store.get());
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
  auto saved = store->GetMatch(referee->Seats().matchId);
  ASSERT_TRUE(saved.ok() && saved->has_value());
  EXPECT_EQ((*saved)->rolls.size(), Events(50).size());
  EXPECT_EQ((*saved)->serverSeed, reveal->serverSeed);
  EXPECT_NE((*saved)->endedAtMs, 0);
  store.reset();
  std::filesystem::remove_all(dir);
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

}  // namespace
}  // namespace ludo::server
