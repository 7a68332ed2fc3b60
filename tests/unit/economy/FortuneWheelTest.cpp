/*
 * Runs the fortune wheel frame by frame under a virtual clock, against an in-memory backend that
 * decides button spins. The fixture wires a screen by hand; a test sets sectors and a profile,
 * opens the screen, then either clicks, which asks the backend, or calls TurnWheelForCoins, which
 * draws from the wheel's own weights. Game time drives the countdown, the turn and the backend's
 * clock, so advancing the clock moves them together. The profile must exist before the screen
 * opens, because opening takes over its last free spin. Coins live twice, in the backend's record
 * and in the cache the player sees.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "accounts/MyPlayerData.h"
#include "economy/FortuneWheelManager.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Widgets.h"
#include "protocol/Economy.h"
#include "services/InMemoryProfileBackend.h"
#include "shell/scenes/MenuScreens.h"
#include "state/GameManager.h"

namespace {

using economy::FortuneWheelManager;
using economy::FortuneWheelSector;
using state::GameManager;

constexpr int64_t kTicksPerSecond = FortuneWheelManager::kTicksPerSecond;
// 2026-01-01 10:00:00 UTC in ticks since 0001-01-01.
constexpr int64_t kTenOClock = 621355968000000000LL + (1767225600LL + 10 * 3600) * kTicksPerSecond;

// Only the weight is filled in, which is enough for SectorForDraw. The order is kept, so an index
// in the list is the sector index a draw returns.
std::vector<FortuneWheelSector> Weights(std::initializer_list<int> weights) {
  std::vector<FortuneWheelSector> sectors;
  for (int w : weights) {
    FortuneWheelSector s;
    s.Probability = w;
    sectors.push_back(s);
  }
  return sectors;
}

/// The wheel screen with its buttons, labels and wheel, a profile in an in-memory backend and a
/// UTC clock that starts at 10:00:00 and runs with the engine's game time.
class FortuneWheel : public ::testing::Test {
 protected:
  FortuneWheel() {
    // GameManager is a singleton that outlives each test, so state left by the previous one is
    // dropped first.
    GameManager::Instance().resetAllData();
    screen = e.CreateObject("FortuneWheel");
    // Deactivated before the component is added, so the wheel's set-up waits until Open(), when
    // the references below are filled in.
    screen->SetActive(false);
    wheel = screen->AddComponent<FortuneWheelManager>();
    auto object = [&](const char* name, engine::GameObject* parent = nullptr) {
      return e.CreateObject(name, parent ? parent : screen);
    };
    auto label = [&](const char* name, engine::GameObject* parent = nullptr) {
      return object(name, parent)->AddComponent<engine::Text>();
    };
    auto button = [&](const char* name) {
      auto* o = object(name);
      o->AddComponent<engine::Image>();
      auto* b = o->AddComponent<engine::Button>();
      // Both buttons share one handler; the wheel itself decides whether the click is a free or a
      // paid spin.
      b->onClick.AddListener([this] { wheel->TurnWheelButtonClick(); });
      return b;
    };
    wheel->FreeTurnIndicator = object("FreeTurnIndicator");
    wheel->TimeToFreeTurnIndicator = object("TimeToFreeTurnIndicator");
    // The result is dropped because the wheel looks this label up itself; the countdown test reads
    // it back as timeToFreeText.
    label("TimeToFreeText", wheel->TimeToFreeTurnIndicator);
    wheel->PaidTurnButton = button("PaidTurnButton");
    wheel->FreeTurnButton = button("FreeTurnButton");
    wheel->Circle = object("Circle");
    wheel->DeltaCoinsText = label("DeltaCoinsText");
    wheel->CurrentCoinsText = label("CurrentCoinsText");
    wheel->NextTurnTimerWrapper = object("NextTurnTimerWrapper");
    wheel->NextFreeTurnTimerText = label("NextFreeTurnTimerText", wheel->NextTurnTimerWrapper);
    // Game time is added to the fixed start and rounded to a whole tick, so 8.5 s into a test the
    // wheel reads 10:00:08.5. No real time enters the tests.
    wheel->utcNow = [this] { return kTenOClock + std::llround(e.time() * double(kTicksPerSecond)); };
    SetSectors({500, 50}, {100, 100});
  }
  // The profile in the singleton points at this fixture's backend, so it has to go before the
  // members are destroyed.
  ~FortuneWheel() override { GameManager::Instance().myPlayerData.reset(); }

  // Both lists run in parallel and weights must be at least as long as rewards. Clearing Sectors
  // leaves _finalSector pointing at old entries, so Drawn() means nothing until the next spin.
  void SetSectors(std::vector<int> rewards, std::vector<int> weights) {
    wheel->Sectors.clear();
    for (size_t i = 0; i < rewards.size(); ++i) {
      FortuneWheelSector s;
      s.ValueTextObject = e.CreateObject("SectorLabel", wheel->Circle)->AddComponent<engine::Text>();
      s.RewardValue = std::to_string(rewards[i]);
      s.Probability = weights[i];
      // The amount is captured by value, since the rewards vector is gone by the time a turn ends
      // and the callback runs.
      s.RewardCallback = [this, amount = rewards[i]] { wheel->RewardCoins(amount); };
      wheel->Sectors.push_back(s);
    }
  }
  /// Signs the player in with `coins` and the last free spin at `lastFree` ticks.
  void Profile(int coins, int64_t lastFree) {
    // The server's record (the in-memory wallet decides spins on it, by the wheel's clock) and
    // the device's cache of it start alike.
    backend.records["LOCAL"] = {{"Coins", std::to_string(coins)},
                                {"FortuneWheelLastFreeTime", std::to_string(lastFree)}};
    // The backend judges whether a free spin is due by the same clock as the wheel, so the two
    // cannot disagree about the wait.
    backend.utcNowTicks = wheel->utcNow;
    // This is a copy: a later change to backend.records stays unseen by the cache until the server
    // answers, which the refused-spin test relies on.
    auto record = std::make_shared<services::UserData>(backend.records["LOCAL"]);
    GameManager::Instance().myPlayerData = std::make_shared<accounts::MyPlayerData>(record, false, &backend);
  }
  /// The server's wheel: its sectors, price and wait, as the menu lays the screen out.
  void ServerWheel() {
    std::vector<int> rewards, weights;
    for (const auto& s : ludo::protocol::economy::kWheelSectors) {
      rewards.push_back(static_cast<int>(s.reward));
      weights.push_back(s.weight);
    }
    SetSectors(rewards, weights);
    wheel->TurnCost = static_cast<int>(ludo::protocol::economy::kWheelTurnCost);
    // One hour replaces the ten seconds that the tests without ServerWheel() wait between free
    // spins.
    wheel->TimerMaxHours = 1;
    wheel->TimerMaxSeconds = 0;
  }
  std::string ServerCoins() { return backend.records["LOCAL"]["Coins"]; }
  /// Opens the screen: its set-up runs in the first frame.
  void Open() {
    screen->SetActive(true);
    clock.Frames(1);
    // Forgets whatever opening wrote, so later checks on backend.writes see only what the test
    // itself caused.
    backend.ClearWrites();
  }
  int Coins() const { return GameManager::Instance().myPlayerData->GetCoins(); }
  // The drawn sector is a pointer into Sectors, so subtracting the start gives its index. Valid
  // only after a spin and while Sectors is unchanged.
  int Drawn() const { return static_cast<int>(wheel->_finalSector - wheel->Sectors.data()); }
  bool Shown(engine::Button* b) const { return b->gameObject()->activeSelf(); }

  // Declared before the engine and so destroyed after it: the screen's components never outlive
  // the backend they talk to.
  services::InMemoryProfileBackend backend;
  engine::Engine e;
  engine::VirtualClock clock{e};
  engine::GameObject* screen = nullptr;
  FortuneWheelManager* wheel = nullptr;
};

TEST(FortuneWheelDraw, EachDrawLandsOnTheFirstSectorWhoseRunningWeightReachesIt) {
  struct Case {
    std::vector<FortuneWheelSector> sectors;
    int r;
    int sector;
  };
  // Draws start at 1. With weights 0, 5, 5 the running sums are 0, 5, 10: a draw of 1 passes
  // sector 0 and stops at 1, while 6 goes beyond 5 and stops at 2. A zero weight adds nothing to
  // the sum, so it cannot be hit first.
  const Case cases[] = {
      {Weights({100, 100}), 1, 0},       {Weights({100, 100}), 100, 0},
      {Weights({100, 100}), 101, 1},     {Weights({100, 100}), 200, 1},
      {Weights({100, 1}), 100, 0},       {Weights({100, 1}), 101, 1},
      {Weights({0, 5, 5}), 1, 1},        {Weights({0, 5, 5}), 6, 2},
      {Weights({0, 5, 5}), 10, 2},       {Weights({50, 150, 100}), 51, 1},
      {Weights({50, 150, 100}), 201, 2}, {Weights({10, 10}), 21, 0},  // beyond the sum: the first sector is kept
  };
  for (const auto& c : cases) EXPECT_EQ(FortuneWheelManager::SectorForDraw(c.sectors, c.r), c.sector) << "r = " << c.r;
}

TEST_F(FortuneWheel, EverySectorCanComeUpAndAWeightOfZeroNever) {
  Profile(0, kTenOClock);
  Open();
  SetSectors({1, 2}, {1, 1});  // the last sector's single draw must be in the range
  std::set<int> seen;
  for (int i = 0; i < 100; ++i) {
    // Unlike the button handler, this call draws again even while a turn is running, so many draws
    // need no clock time.
    wheel->TurnWheelForCoins();
    seen.insert(Drawn());
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1}));
  SetSectors({1, 2}, {0, 1});
  for (int i = 0; i < 50; ++i) {
    wheel->TurnWheelForCoins();
    ASSERT_EQ(Drawn(), 1);
  }
}

TEST_F(FortuneWheel, DrawsFollowTheWeights) {
  Profile(0, kTenOClock);
  Open();
  SetSectors({1, 2, 3}, {100, 300, 600});
  // The fixed seed makes the counts repeatable. The tolerance of 200 spins is about four standard
  // deviations for the widest case, 10000 draws at 0.6.
  e.random().Seed(7);
  int counts[3] = {};
  const int spins = 10000;
  for (int i = 0; i < spins; ++i) {
    wheel->TurnWheelForCoins();
    ++counts[Drawn()];
  }
  EXPECT_NEAR(counts[0], spins * 0.1, spins * 0.02);
  EXPECT_NEAR(counts[1], spins * 0.3, spins * 0.02);
  EXPECT_NEAR(counts[2], spins * 0.6, spins * 0.02);
}

TEST_F(FortuneWheel, TurnsFiveRoundsPlusTheSectorAngleAndStartsTheNextTurnWhereItStopped) {
  Profile(1000, kTenOClock);
  Open();
  SetSectors({10, 20, 30, 40, 50, 60, 70, 80}, {1, 0, 0, 0, 0, 0, 0, 0});
  // Eight sectors take 45 degrees each and an angle counts to the sector's far edge: sector 0
  // gives 45, sector 7 gives 360.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(FortuneWheelManager::SectorAngle(8, i), 45 * (i + 1));
  wheel->TurnWheelForCoins();
  // Five full rounds are 1800 degrees, plus 45 for sector 0.
  EXPECT_FLOAT_EQ(wheel->_finalAngle, 1845);
  clock.Advance(2.0);
  // Half way in time is half way in angle (the easing is symmetric), and it still turns.
  EXPECT_NEAR(wheel->Circle->transform.rotation, 1845 * 0.5, 20);
  EXPECT_TRUE(wheel->_isStarted);
  // Together 4.1 s, just past the four seconds a turn lasts. The start angle is then reduced to
  // one round: 1845 - 5 * 360 = 45.
  clock.Advance(2.1);
  EXPECT_FALSE(wheel->_isStarted);
  EXPECT_FLOAT_EQ(wheel->_startAngle, 45);
  EXPECT_FLOAT_EQ(std::fmod(wheel->Circle->transform.rotation, 360.0f), 45);

  SetSectors({10, 20, 30, 40, 50, 60, 70, 80}, {0, 1, 0, 0, 0, 0, 0, 0});
  wheel->TurnWheelForCoins();
  // The target is absolute, 1800 + 90, and does not add the 45 degrees where the wheel already
  // stands.
  EXPECT_FLOAT_EQ(wheel->_finalAngle, 1890);
  clock.Frames(1);
  float first = wheel->Circle->transform.rotation;
  // The first frame must continue from 45 instead of jumping back to 0, and by less than 5 degrees
  // because the easing starts slowly.
  EXPECT_GT(first, 45);
  EXPECT_LT(first, 50);
  clock.Advance(4.1);
  EXPECT_FLOAT_EQ(wheel->_startAngle, 90);
}

TEST_F(FortuneWheel, TheSameSectorTwiceStillTurnsAndPaysTwice) {
  Profile(1000, kTenOClock);
  Open();
  SetSectors({500, 50}, {1, 0});
  for (int spin = 0; spin < 2; ++spin) {
    wheel->TurnWheelForCoins();
    clock.Advance(1.0);
    EXPECT_TRUE(wheel->_isStarted) << "spin " << spin;
    // 1.0 + 3.1 s lets the turn finish before the next begins. This entry charges no price, so the
    // balance ends at 1000 + 500 + 500.
    clock.Advance(3.1);
  }
  EXPECT_EQ(Coins(), 2000);
}

TEST_F(FortuneWheel, CountdownShowsTheRemainingTimeAndReadyWhenItComes) {
  Profile(0, kTenOClock);  // the free spin was taken at 10:00:00; 10 seconds between free spins
  Open();
  clock.Advance(0.5);
  // About 9.5 s remain and the fraction is cut off, not rounded, hence 9. In the same way 1.5 s
  // left shows as 1 below.
  EXPECT_EQ(wheel->NextFreeTurnTimerText->text, "00:00:09");
  EXPECT_EQ(wheel->timeToFreeText->text, "00:00:09");
  EXPECT_FALSE(wheel->_isFreeTurnAvailable);
  EXPECT_FALSE(wheel->FreeTurnIndicator->activeSelf());
  EXPECT_TRUE(wheel->TimeToFreeTurnIndicator->activeSelf());
  // The two buttons take turns: the paid one is up while the player waits, the free one once the
  // spin is due.
  EXPECT_TRUE(Shown(wheel->PaidTurnButton));
  EXPECT_FALSE(Shown(wheel->FreeTurnButton));
  clock.AdvanceUntil([&] { return e.time() >= 8.5; }, 9);
  EXPECT_EQ(wheel->NextFreeTurnTimerText->text, "00:00:01");
  EXPECT_FALSE(wheel->_isFreeTurnAvailable);
  clock.AdvanceUntil([&] { return e.time() >= 10.0; }, 2);
  EXPECT_EQ(wheel->NextFreeTurnTimerText->text, "Ready!");
  EXPECT_TRUE(wheel->_isFreeTurnAvailable);
  EXPECT_TRUE(wheel->FreeTurnIndicator->activeSelf());
  EXPECT_FALSE(wheel->TimeToFreeTurnIndicator->activeSelf());
  EXPECT_TRUE(Shown(wheel->FreeTurnButton));
  EXPECT_TRUE(wheel->FreeTurnButton->interactable);
}

TEST_F(FortuneWheel, CountdownShowsHoursMinutesAndSeconds) {
  wheel->TimerMaxHours = 3;
  wheel->TimerMaxMinutes = 5;
  wheel->TimerMaxSeconds = 7;
  Profile(0, kTenOClock - 60 * kTicksPerSecond);  // a minute ago
  Open();
  // The wait is 3:05:07 and a minute of it has passed, leaving 3:04:07; the half second here
  // brings the whole seconds down to 06.
  clock.Advance(0.5);
  EXPECT_EQ(wheel->NextFreeTurnTimerText->text, "03:04:06");
  EXPECT_EQ(FortuneWheelManager::FormatRemaining(0, 0, 0), "00:00:00");
  EXPECT_EQ(FortuneWheelManager::FormatRemaining(23, 59, 59), "23:59:59");
}

TEST_F(FortuneWheel, TheProfilesLastFreeTimeReplacesTheDevicesCopy) {
  // Taken alone, this hour-old time would make the free spin available at once, as the wait is ten
  // seconds.
  e.prefs().SetString(FortuneWheelManager::LastFreeTurnTimeTicksKey,
                      std::to_string(kTenOClock - 3600 * kTicksPerSecond));
  Profile(0, kTenOClock);  // another device took the free spin just now
  Open();
  EXPECT_EQ(e.prefs().GetString(FortuneWheelManager::LastFreeTurnTimeTicksKey), std::to_string(kTenOClock));
  clock.Advance(0.5);
  EXPECT_FALSE(wheel->_isFreeTurnAvailable);
  EXPECT_EQ(wheel->NextFreeTurnTimerText->text, "00:00:09");
}

TEST_F(FortuneWheel, TheServerDecidesAFreeSpinPaysAtOnceAndTheRewardShowsWhenTheTurnEnds) {
  ServerWheel();
  // Exactly one hour ago, so the spin is due on the boundary itself.
  Profile(7, kTenOClock - 3600 * kTicksPerSecond);
  Open();
  clock.Frames(1);
  ASSERT_TRUE(wheel->_isFreeTurnAvailable);
  // Fixes the sector the backend will pick, so the balance goes from 7 to 7 + 250 = 257.
  backend.nextSector = 6;  // 250 coins
  wheel->FreeTurnButton->Click();
  // The clock stands still between the click and this line, so it gives the very tick at which the
  // spin was taken.
  const std::string takenAt = std::to_string(wheel->utcNow());
  EXPECT_EQ(backend.walletCalls, std::vector<std::string>{"SpinFortuneWheel"});
  EXPECT_EQ(backend.records["LOCAL"]["FortuneWheelLastFreeTime"], takenAt);
  EXPECT_EQ(e.prefs().GetString(FortuneWheelManager::LastFreeTurnTimeTicksKey), takenAt);
  EXPECT_EQ(ServerCoins(), "257") << "paid with the answer: a client killed during the turn keeps it";
  // Coins and time reached the record through the wallet call alone; the client writes no profile
  // values of its own.
  EXPECT_TRUE(backend.writes.empty());
  EXPECT_EQ(Drawn(), 6) << "the wheel turns to the server's sector";
  EXPECT_FALSE(wheel->_isFreeTurnAvailable);
  EXPECT_EQ(Coins(), 7) << "the reward shows at the end of the turn";

  // 3.9 s is just before the end of the four-second turn and 0.2 s more is just after it, which
  // pins the moment the reward shows.
  clock.Advance(3.9);
  EXPECT_EQ(Coins(), 7);
  clock.Advance(0.2);
  EXPECT_EQ(Coins(), 257);
  EXPECT_EQ(wheel->DeltaCoinsText->text, "+250");
  EXPECT_TRUE(wheel->DeltaCoinsText->gameObject()->activeSelf());
  // Now 5.2 s after the click, so the delta label has gone within about a second of the turn's
  // end.
  clock.Advance(1.1);
  EXPECT_FALSE(wheel->DeltaCoinsText->gameObject()->activeSelf());
  EXPECT_EQ(ServerCoins(), "257") << "paid once";
}

TEST_F(FortuneWheel, PaidSpinWithExactlyTheCostLeavesZeroBeforeTheReward) {
  ServerWheel();
  // The balance equals the price of 30, so this is the lowest one that still allows a paid spin.
  Profile(30, kTenOClock);
  Open();
  clock.Frames(1);
  EXPECT_TRUE(wheel->PaidTurnButton->interactable);
  EXPECT_EQ(wheel->PaidTurnButton->gameObject()->GetComponent<engine::Image>()->color.a, 255);
  backend.nextSector = 1;  // 50 coins
  wheel->PaidTurnButton->Click();
  // The cache shows only the price gone, 30 - 30 = 0, while the server's record already holds the
  // reward too, 0 + 50.
  EXPECT_EQ(Coins(), 0);
  EXPECT_EQ(ServerCoins(), "50");
  EXPECT_EQ(wheel->DeltaCoinsText->text, "-30");
  clock.Frames(1);
  EXPECT_FALSE(wheel->PaidTurnButton->interactable);  // not while turning
  clock.Advance(4.2);
  EXPECT_EQ(Coins(), 50);
  // The free spin's time is untouched by paid spins.
  EXPECT_EQ(backend.records["LOCAL"]["FortuneWheelLastFreeTime"], std::to_string(kTenOClock));
}

TEST_F(FortuneWheel, ARefusedSpinTurnsNothingAndTheCacheTakesTheServersValues) {
  ServerWheel();
  Profile(100, kTenOClock);
  Open();
  clock.Frames(1);
  backend.records["LOCAL"]["Coins"] = "10";  // another device spent them meanwhile
  // The click passes the wheel's own check, because the cache still says 100; the refusal comes
  // from the server, which sees 10.
  wheel->PaidTurnButton->Click();
  EXPECT_FALSE(wheel->_isStarted);
  EXPECT_EQ(Coins(), 10);
  EXPECT_EQ(backend.walletCalls, std::vector<std::string>{"SpinFortuneWheel"});
}

TEST_F(FortuneWheel, TooFewCoinsDisableThePaidSpinAndTheClickDoesNothing) {
  ServerWheel();
  // One coin short of the price. The button is greyed out by halving its alpha to 128, and the
  // handler checks the balance again before it asks the server.
  Profile(29, kTenOClock);
  Open();
  clock.Frames(1);
  EXPECT_TRUE(Shown(wheel->PaidTurnButton));
  EXPECT_FALSE(wheel->PaidTurnButton->interactable);
  EXPECT_EQ(wheel->PaidTurnButton->gameObject()->GetComponent<engine::Image>()->color,
            (engine::Color{255, 255, 255, 128}));
  wheel->TurnWheelButtonClick();  // even past the disabled button
  EXPECT_FALSE(wheel->_isStarted);
  EXPECT_TRUE(backend.walletCalls.empty());
  EXPECT_EQ(Coins(), 29);
}

TEST_F(FortuneWheel, ATapDuringATurnOrWhileTheServerAnswersStartsNoSecondTurn) {
  ServerWheel();
  Profile(1000, kTenOClock - 3598 * kTicksPerSecond);  // the free spin comes due 2 s from now
  Open();
  backend.nextSector = 1;
  // Holds the backend's answer until Flush(), which opens the gap between request and turn for the
  // second tap.
  backend.deferred = true;
  wheel->TurnWheelButtonClick();  // paid: the free one is not ready yet
  wheel->TurnWheelButtonClick();  // the answer is still out
  backend.Flush();
  backend.deferred = false;
  // The free spin comes due while the wheel still turns. Its button is then shown and enabled, so
  // ignoring the tap is up to the handler.
  clock.Advance(2.5);
  ASSERT_TRUE(wheel->_isFreeTurnAvailable);
  ASSERT_TRUE(wheel->FreeTurnButton->interactable);
  wheel->FreeTurnButton->Click();
  wheel->TurnWheelButtonClick();
  clock.Advance(2.0);
  EXPECT_EQ(backend.walletCalls.size(), 1u);
  // One paid spin only: 1000 - 30 + 50.
  EXPECT_EQ(Coins(), 1020);
  EXPECT_EQ(ServerCoins(), "1020");
  EXPECT_TRUE(wheel->_isFreeTurnAvailable);  // still there for the next tap
}

TEST_F(FortuneWheel, WithoutPaidSpinsTheFreeButtonWaitsDisabled) {
  // With no paid button to put in its place, the free one stays visible during the wait but cannot
  // be clicked.
  wheel->IsPaidTurnEnabled = false;
  Profile(1000, kTenOClock);
  Open();
  clock.Frames(1);
  EXPECT_TRUE(Shown(wheel->FreeTurnButton));
  EXPECT_FALSE(wheel->FreeTurnButton->interactable);
  wheel->TurnWheelButtonClick();
  EXPECT_FALSE(wheel->_isStarted);
}

TEST_F(FortuneWheel, WithoutFreeSpinsTheCountdownIsHidden) {
  wheel->IsFreeTurnEnabled = false;
  // An hour is longer than the wait, so only the switch keeps the free spin from becoming
  // available.
  Profile(1000, kTenOClock - 3600 * kTicksPerSecond);
  Open();
  clock.Advance(1);
  EXPECT_FALSE(wheel->NextTurnTimerWrapper->activeSelf());
  EXPECT_FALSE(wheel->_isFreeTurnAvailable);
  EXPECT_TRUE(Shown(wheel->PaidTurnButton));
  EXPECT_TRUE(wheel->PaidTurnButton->interactable);
}

TEST_F(FortuneWheel, OpeningShowsTheLabelsAndHidesTheLastDelta) {
  Profile(1000, kTenOClock);
  wheel->DeltaCoinsText->text = "+500";
  Open();
  EXPECT_EQ(wheel->Sectors[0].ValueTextObject->text, "500");
  EXPECT_EQ(wheel->Sectors[1].ValueTextObject->text, "50");
  EXPECT_FALSE(wheel->DeltaCoinsText->gameObject()->activeSelf());
  wheel->TurnWheelForCoins();
  EXPECT_TRUE(wheel->DeltaCoinsText->gameObject()->activeSelf());
  screen->SetActive(false);
  // No frame runs before the check, so the label must be hidden on activation and not in the
  // first-frame set-up.
  screen->SetActive(true);
  EXPECT_FALSE(wheel->DeltaCoinsText->gameObject()->activeSelf());
}

TEST_F(FortuneWheel, OnTheBuiltScreenTheWinningSectorStopsUnderThePointer) {
  Profile(5, kTenOClock - 2 * 3600 * kTicksPerSecond);
  // A second, separate screen made by the menu's builder; the fixture's own wheel stays inactive
  // and lends only its clock.
  engine::GameObject* root = e.CreateObject("MenuScene");
  shell::BuildFortuneWheel(e, root, nullptr);
  engine::GameObject* wheelScreen = root->FindChild("FortuneWheel");
  ASSERT_NE(wheelScreen, nullptr);
  EXPECT_FALSE(wheelScreen->activeSelf());
  shell::OpenFortuneWheel(root);
  auto* built = wheelScreen->GetComponent<FortuneWheelManager>();
  // Set before the first frame, so the built wheel and the backend tell the same time.
  built->utcNow = wheel->utcNow;
  clock.Frames(2);
  ASSERT_TRUE(built->_isFreeTurnAvailable);
  const int count = static_cast<int>(built->Sectors.size());
  for (int winner : {0, 3, count - 1}) {
    backend.nextSector = winner;
    // One free spin a round, without waiting for the interval.
    backend.records["LOCAL"]["FortuneWheelLastFreeTime"] = std::to_string(kTenOClock - 2 * 3600 * kTicksPerSecond);
    // The backend's record alone would not re-enable the button, as the wheel keeps its own state;
    // the frame after this lets the button follow.
    built->_isFreeTurnAvailable = true;
    clock.Frames(1);
    int before = Coins();
    built->FreeTurnButton->Click();
    clock.Advance(1.0);
    root->FindChild("WheelClose")->GetComponent<engine::Button>()->Click();
    EXPECT_TRUE(wheelScreen->activeSelf()) << "closed during the turn";
    clock.Advance(3.2);
    ASSERT_FALSE(built->_isStarted);
    const auto& sector = built->Sectors[size_t(winner)];
    // The label's final position is the real check: close to the centre in x, and in y above the
    // hub, as y grows downwards here.
    engine::Vec2 at = sector.ValueTextObject->gameObject()->transform.position;
    EXPECT_NEAR(at.x, 0, 0.5) << "sector " << winner;
    EXPECT_LT(at.y, -100) << "sector " << winner << " is not on top";
    EXPECT_EQ(Coins() - before, std::stoi(sector.RewardValue)) << "sector " << winner;
  }
  root->FindChild("WheelClose")->GetComponent<engine::Button>()->Click();
  EXPECT_FALSE(wheelScreen->activeSelf());
}

}  // namespace
