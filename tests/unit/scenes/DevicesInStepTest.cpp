// Two devices of one room, each running the whole match on its own engine, joined by a relay that
// holds a remote seat's roll, move and hand-over until the receiving board says it is ready for
// them. The game state object is one per process, so each device's copy is swapped in while that
// device runs its frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <memory>
#include <string>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "rules/BoardText.h"
#include "rules/GameDiceController.h"
#include "rules/IMiniGame.h"
#include "rules/ITableController.h"
#include "rules/LudoGameController.h"
#include "scenes/GameScene.h"
#include "services/InMemoryProfileBackend.h"
#include "services/InMemoryRealtimeClient.h"
#include "services/InterstitialAds.h"
#include "state/GameManager.h"
#include "table/BotSeats.h"
#include "table/GameGUIController.h"
#include "table/UpdatePlayerTimer.h"

namespace {

using services::EventContent;
using state::GameManager;

constexpr uint8_t kRoll = 50, kMove = 51, kHandOver = 172, kReady = 179;

int SeatNamed(uint8_t code, const EventContent& content) {
  if (code == kHandOver) return std::holds_alternative<int32_t>(content) ? std::get<int32_t>(content) : -1;
  if ((code != kRoll && code != kMove) || !std::holds_alternative<std::string>(content)) return -1;
  const std::string& text = std::get<std::string>(content);
  size_t a = text.find(';');
  if (a == std::string::npos) return -1;
  int seat = -1;
  std::from_chars(text.data() + a + 1, text.data() + text.size(), seat);
  return seat;
}

struct Device {
  struct Arrival {
    uint8_t code;
    EventContent content;
  };

  Device(const std::string& id, const std::string& other, int actor, uint64_t seed, bool autoPlay,
         state::MyGameMode mode, const std::vector<int>& script)
      : actor(actor), state(GameManager::Instance()) {
    e.random().Seed(seed);
    auto& gm = GameManager::Instance();
    gm.resetAllData();
    gm.offlineMode = false;
    gm.mode = mode;
    gm.type = state::MyGameType::FourPlayer;
    gm.requiredPlayers = 4;
    gm.payoutCoins = 1;
    gm.firstPlayerInGame = 0;
    gm.playerTime = 20.0f;
    gm.myPlayFabId = gm.nameMy = id;
    gm.roomOwner = id == "A";  // A created the room
    gm.realtime = &realtime;
    gm.profileBackend = &backend;
    gm.ads = &ads;
    backend.records[id] = {{"Coins", "10"}};
    gm.myPlayerData = std::make_shared<accounts::MyPlayerData>(
        std::make_shared<services::UserData>(backend.records[id]), false, &backend);
    gm.opponentsIDs = {other, "", ""};
    gm.opponentsNames = {other, "", ""};
    table::BotSeats::FillEmptySlots(gm, e.random(), {"avatar:1", "avatar:2", "avatar:3"});
    gm.botDiceValues = script;
    realtime.inRoom = true;
    realtime.localNickName = id;
    realtime.players = {{1, "A"}, {2, "B"}};
    scenes::RegisterGameScene(e);
    scenes::NextGameSceneOptions().localAutoPlay = autoPlay;
    e.scenes().LoadScene("GameScene");
    e.Step(0);
    e.FlushStarts();
    ludo = e.Find(rules::LudoGameController::kObjectName)->GetComponent<rules::LudoGameController>();
    state = gm;
  }
  ~Device() {
    Enter();
    e.DestroyAllNow();
    Leave();
  }

  void Enter() { GameManager::Instance() = state; }
  void Leave() { state = GameManager::Instance(); }

  /// Applies the arrived events that this board is ready for, in arrival order: one that must
  /// wait holds back everything after it.
  void Receive(int senderActor) {
    auto& gm = GameManager::Instance();
    while (!inbox.empty()) {
      Arrival& next = inbox.front();
      if (next.code == kReady) {
        ++gm.readyPlayersCount;  // what the room's client counts before the first turn
      } else {
        if (!gm.miniGame || !gm.miniGame->ReadyFor(next.code, SeatNamed(next.code, next.content))) return;
        realtime.Deliver(next.code, next.content, senderActor);
      }
      inbox.pop_front();
    }
  }

  bool Over() const { return state.table && state.table->MatchOver(); }

  engine::Engine e;
  engine::VirtualClock clock{e};
  services::InMemoryProfileBackend backend{"LOCAL"};
  services::InMemoryRealtimeClient realtime;
  services::InterstitialAds ads;
  int actor;
  GameManager state;
  rules::LudoGameController* ludo = nullptr;
  std::deque<Arrival> inbox;
  std::vector<services::InMemoryRealtimeClient::Sent> everythingSent;
};

struct Outcome {
  std::string boardA, boardB;
  std::vector<std::string> placesA, placesB;
  uint64_t botRollsA = 0, botRollsB = 0;
  bool over = false;
  std::vector<services::InMemoryRealtimeClient::Sent> sentByB;
  std::vector<services::InMemoryRealtimeClient::Sent> sentByA;
};

/// Events that no device acts on, with their own content and with the wrong kind of content.
const std::vector<Device::Arrival> kUnnamedEvents{{192, int32_t{1}},         {198, std::monostate{}},
                                                  {199, std::string("0-0")}, {192, std::string("1")},
                                                  {198, int32_t{7}},         {199, std::string("3;1")}};

/// Plays one room to its results on both devices (or until `maxSeconds` of game time). With
/// `noise`, the unnamed events reach both devices every second of the match.
Outcome PlayRoom(state::MyGameMode mode, bool autoB, const std::vector<int>& script, double maxSeconds,
                 bool noise = false) {
  engine::Log::SetSink(nullptr);
  const GameManager before = GameManager::Instance();
  Outcome out;
  {
    auto a = std::make_unique<Device>("A", "B", 1, 101, true, mode, script);
    auto b = std::make_unique<Device>("B", "A", 2, 202, autoB, mode, script);
    auto run = [](Device& self, Device& other) {
      self.Enter();
      self.Receive(other.actor);
      self.clock.Frames(1);
      for (auto& sent : self.realtime.sent) {
        other.inbox.push_back({sent.code, sent.content});
        self.everythingSent.push_back(sent);
      }
      self.realtime.sent.clear();
      self.Leave();
    };
    const int frames = static_cast<int>(maxSeconds / engine::VirtualClock::kFrame);
    for (int f = 0; f < frames && !(a->Over() && b->Over()); ++f) {
      if (noise && f % 60 == 0)
        for (auto* device : {a.get(), b.get()})
          device->inbox.insert(device->inbox.end(), kUnnamedEvents.begin(), kUnnamedEvents.end());
      run(*a, *b);
      run(*b, *a);
    }
    out.over = a->Over() && b->Over();
    a->Enter();
    out.boardA = rules::BoardText::Current();
    out.placesA =
        GameManager::Instance().table ? GameManager::Instance().table->PlaceIds() : std::vector<std::string>{};
    out.botRollsA = a->ludo->botRollsMade();
    a->Leave();
    b->Enter();
    out.boardB = rules::BoardText::Current();
    out.placesB =
        GameManager::Instance().table ? GameManager::Instance().table->PlaceIds() : std::vector<std::string>{};
    out.botRollsB = b->ludo->botRollsMade();
    b->Leave();
    out.sentByA = a->everythingSent;
    out.sentByB = b->everythingSent;
  }
  GameManager::Instance() = before;
  return out;
}

const std::vector<int> kScript{3, 6, 1, 5, 2, 6, 4, 4, 6, 2, 5, 1, 3, 6, 6, 2, 4, 5, 1, 3};

TEST(DevicesInStepTest, TwoPlayersAndTwoBotsEndWithTheSameBoardAndPlaces) {
  struct Case {
    const char* name;
    state::MyGameMode mode;
    bool autoB;  // false: B never acts, its clock runs out at every step
  };
  const Case cases[] = {
      {"quick, both on auto-play", state::MyGameMode::Quick, true},
      {"master, both on auto-play", state::MyGameMode::Master, true},
      {"classic, both on auto-play", state::MyGameMode::Classic, true},
      {"quick, B never acts", state::MyGameMode::Quick, false},
  };
  for (const auto& c : cases) {
    Outcome o = PlayRoom(c.mode, c.autoB, kScript, 3 * 3600.0);
    ASSERT_TRUE(o.over) << c.name << ": both devices reach the results";
    EXPECT_EQ(o.boardA, o.boardB) << c.name;
    EXPECT_EQ(o.placesA, o.placesB) << c.name;
    EXPECT_GE(o.placesA.size(), 2u) << c.name;
    EXPECT_GT(o.botRollsA, 0u) << c.name;
    EXPECT_EQ(o.botRollsA, o.botRollsB) << c.name << ": the bots rolled alike from the script";
    // Each device speaks only for its own seat (player index 0 is A, 1 is B).
    for (const auto& s : o.sentByA) EXPECT_NE(SeatNamed(s.code, s.content), 1) << c.name;
    for (const auto& s : o.sentByB) EXPECT_NE(SeatNamed(s.code, s.content), 0) << c.name;
    // One hand-over per turn: a turn that timed out still ends with a single 172, after its
    // automatic roll (and move), never before it.
    int rollsOrMovesSinceHandOver = 1;
    for (const auto& s : o.sentByB) {
      if (s.code == kRoll || s.code == kMove) ++rollsOrMovesSinceHandOver;
      if (s.code != kHandOver) continue;
      EXPECT_TRUE(s.reliable) << c.name;
      EXPECT_GT(rollsOrMovesSinceHandOver, 0) << c.name << ": a hand-over with no roll of its turn";
      rollsOrMovesSinceHandOver = 0;
    }
  }
}

TEST(DevicesInStepTest, ARemoteSeatsTurnWaitsForItsEventsAndItsClockMovesNothingHere) {
  engine::Log::SetSink(nullptr);
  const GameManager before = GameManager::Instance();
  {
    Device a("A", "B", 1, 5, true, state::MyGameMode::Classic, kScript);
    a.Enter();
    auto& gm = GameManager::Instance();
    gm.readyPlayersCount = 4;  // B's device has reported ready
    auto* board = gm.miniGame;
    ASSERT_TRUE(a.clock.AdvanceUntil([&] { return board->TurnSeat() == 1; }, 120.0)) << "A hands the turn to B";
    EXPECT_TRUE(board->AwaitsRoll(1));
    EXPECT_FALSE(board->AwaitsMove(1));
    EXPECT_FALSE(board->AwaitsRoll(0)) << "only the seat with the turn waits";
    EXPECT_TRUE(board->ReadyFor(kHandOver, 1));
    EXPECT_FALSE(board->ReadyFor(kMove, 1));
    auto* table = static_cast<table::GameGUIController*>(gm.table);
    auto* clock = table->ClockOf(*gm.playerObjects[1]);
    ASSERT_NE(clock, nullptr);
    a.clock.Advance(2.0);
    EXPECT_TRUE(clock->gameObject()->activeInHierarchy());
    EXPECT_LT(clock->FillAmount(), 1.0f) << "B's clock runs here";

    a.realtime.Deliver(kRoll, std::string("3;1"), 2);
    EXPECT_FALSE(board->AwaitsRoll(1)) << "the die is rolling";
    EXPECT_FALSE(board->ReadyFor(kHandOver, 1)) << "no hand-over while the roll plays out";
    a.clock.Advance(1.0);
    EXPECT_TRUE(board->AwaitsMove(1)) << "the face is shown: B's choice may arrive";

    a.realtime.sent.clear();
    a.clock.Advance(30.0);
    EXPECT_EQ(clock->FillAmount(), 0.0f);
    EXPECT_EQ(board->TurnSeat(), 1) << "B's clock ran out here, and that moves nothing";
    EXPECT_TRUE(board->AwaitsMove(1));
    EXPECT_TRUE(a.realtime.sent.empty()) << "nor does this device speak for B";

    a.realtime.Deliver(kHandOver, int32_t{1}, 2);
    EXPECT_EQ(board->TurnSeat(), 2) << "B's own device hands on";
    a.Leave();
  }
  GameManager::Instance() = before;
}

TEST(DevicesInStepTest, OnlyTheRoomsCreatorAnnouncesTheBoardAndUnnamedEventsChangeNothing) {
  Outcome quiet = PlayRoom(state::MyGameMode::Quick, true, kScript, 3 * 3600.0);
  Outcome noisy = PlayRoom(state::MyGameMode::Quick, true, kScript, 3 * 3600.0, true);
  ASSERT_TRUE(quiet.over && noisy.over);
  EXPECT_EQ(noisy.boardA, quiet.boardA);
  EXPECT_EQ(noisy.boardB, quiet.boardB);
  EXPECT_EQ(noisy.placesA, quiet.placesA);
  auto announced = [](const std::vector<services::InMemoryRealtimeClient::Sent>& sent) {
    return std::count_if(sent.begin(), sent.end(), [](const auto& s) {
      return s.code == 198 && std::holds_alternative<std::monostate>(s.content) && s.reliable;
    });
  };
  EXPECT_EQ(announced(quiet.sentByA), 1);
  EXPECT_EQ(announced(quiet.sentByB), 0);
}

TEST(DevicesInStepTest, WithoutTheScriptEachDeviceRollsItsOwnBots) {
  // The same room, the same seeds, the same players, once with the bots' script and once without:
  // with it the two devices end on one board, without it each device draws the bots' rolls from
  // its own generator and the boards part. The script is the only difference between the runs, so
  // the parting is its doing (any other source of disagreement would break the first run too).
  Outcome scripted = PlayRoom(state::MyGameMode::Quick, true, kScript, 3 * 3600.0);
  Outcome unscripted = PlayRoom(state::MyGameMode::Quick, true, {}, 3 * 3600.0);
  ASSERT_TRUE(scripted.over);
  EXPECT_EQ(scripted.boardA, scripted.boardB);
  EXPECT_EQ(scripted.placesA, scripted.placesB);
  EXPECT_NE(unscripted.boardA, unscripted.boardB);
}

TEST(DevicesInStepTest, ARefusedRollRequestGivesTheDieBackInsteadOfLeavingItSpinning) {
  // A refereed match: the tap only asks the server for the roll. A request the server refuses (the
  // device began its first turn before the server had every seat's seed) must not leave the die
  // waiting for a face that never comes, until the server's clock plays the turn.
  engine::Log::SetSink(nullptr);
  const GameManager before = GameManager::Instance();
  {
    Device a("A", "B", 1, 5, false, state::MyGameMode::Classic, {});
    a.realtime.refereed = true;
    a.Enter();
    auto& gm = GameManager::Instance();
    gm.readyPlayersCount = 4;
    auto* board = gm.miniGame;
    const int me = gm.myPlayerIndex;
    ASSERT_TRUE(a.clock.AdvanceUntil([&] { return board->TurnSeat() == me && board->AwaitsRoll(me); }, 120.0));
    rules::GameDiceController* die = a.ludo->SeatDie(me);
    ASSERT_NE(die, nullptr);
    auto requests = [&] {
      return std::count_if(a.realtime.sent.begin(), a.realtime.sent.end(), [](auto& m) { return m.code == kRoll; });
    };
    a.realtime.sent.clear();
    die->RollDice();
    EXPECT_EQ(requests(), 1);
    EXPECT_TRUE(die->AwaitsServerFace());

    board->EventRefused("the match has not started yet");
    EXPECT_FALSE(die->AwaitsServerFace());
    EXPECT_TRUE(board->AwaitsRoll(me)) << "the seat may roll again";
    die->RollDice();
    EXPECT_EQ(requests(), 2) << "a second tap asks again";
    board->EventRefused("a refusal with no request open changes nothing");
    EXPECT_EQ(requests(), 2);
    a.Leave();
  }
  GameManager::Instance() = before;
}

}  // namespace
