#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "economy/FortuneWheelSector.h"
#include "engine/Component.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

namespace economy {

/// The fortune wheel screen: a free spin after a waiting time since the last free one, paid spins
/// for `TurnCost` coins, the result drawn by weight before the wheel turns, five full rounds plus
/// the sector's angle in 4 seconds, and the sector's reward paid into the profile's "Coins" when the
/// wheel stops. The time of the last free spin is kept in the profile ("FortuneWheelLastFreeTime")
/// and copied into the local preference "LastFreeTurnTimeTicks" for the countdown.
///
/// The screen is built hidden; its set-up runs when it is first shown (Start), when the profile is
/// surely loaded. Every frame while shown it updates the buttons, the countdown and the turn.
class FortuneWheelManager : public engine::Component {
 public:
  static inline const std::string LastFreeTurnTimeTicksKey = "LastFreeTurnTimeTicks";
  /// Ticks (100 ns) per second, the unit of the stored times.
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  /// Seconds one spin takes.
  static constexpr float kTurnSeconds = 4.0f;

  engine::GameObject* FreeTurnIndicator = nullptr;
  engine::Text* timeToFreeText = nullptr;
  engine::GameObject* TimeToFreeTurnIndicator = nullptr;
  engine::Button* PaidTurnButton = nullptr;
  /// Shown under a greyed-out paid spin: the coins are short.
  engine::GameObject* paidTurnHint = nullptr;
  engine::Button* FreeTurnButton = nullptr;
  engine::GameObject* Circle = nullptr;
  engine::Text* DeltaCoinsText = nullptr;
  engine::Text* CurrentCoinsText = nullptr;
  engine::GameObject* NextTurnTimerWrapper = nullptr;
  engine::Text* NextFreeTurnTimerText = nullptr;
  int TurnCost = 300;
  bool _isStarted = false;
  std::vector<FortuneWheelSector> Sectors;
  float _finalAngle = 0;
  float _startAngle = 0;
  float _currentLerpRotationTime = 0;
  int _currentCoinsAmount = 1000;
  int _previousCoinsAmount = 0;
  int TimerMaxHours = 0;
  int TimerMaxMinutes = 0;
  int TimerMaxSeconds = 10;
  int _timerRemainingHours = 0;
  int _timerRemainingMinutes = 0;
  int _timerRemainingSeconds = 0;
  /// When the next free spin is ready, in UTC ticks.
  int64_t _nextFreeTurnTime = 0;
  bool IsPaidTurnEnabled = true;
  bool IsFreeTurnEnabled = true;
  bool _isFreeTurnAvailable = false;
  /// The sector drawn for the current (or last) spin; null before the first spin.
  FortuneWheelSector* _finalSector = nullptr;

  /// When set, the local counter starts from the profile's coins instead of `_currentCoinsAmount`.
  bool startFromProfileCoins = false;
  /// The current UTC time in ticks (tests give a virtual one).
  std::function<int64_t()> utcNow;

  void Awake() override;
  void OnEnable() override;
  /// The set-up of the screen (see the class comment), then the label of the countdown.
  void Start() override;
  void Update() override;

  /// The spin button: asks the server for the free spin when it is ready, else for a paid spin
  /// when enabled and the coins suffice. The server charges, draws and pays; the wheel turns to
  /// its sector. Nothing happens while the wheel turns, while the server answers, or with too few coins.
  void TurnWheelButtonClick();
  /// Draws a sector on the device and turns to it (a turn the server did not decide pays nothing there).
  void TurnWheel(bool isFree);
  /// Starts the turn to sector `index`; a free spin stores `freeSpinTicks` as the device's copy of
  /// the last free time.
  void TurnWheelTo(int index, bool isFree, const std::string& freeSpinTicks);
  void TurnWheelForFree() { TurnWheel(true); }
  void TurnWheelForCoins() { TurnWheel(false); }
  /// What a sector's RewardCallback calls: shows `amount` (paid by the server already) in the coins.
  void RewardCoins(int amount);

  void SetNextFreeTime();
  void UpdateFreeTurnTimer();
  void ShowTurnButtons();
  void ShowFreeTurnButton();
  void ShowPaidTurnButton();
  static void EnableButton(engine::Button* button);
  static void DisableButton(engine::Button* button);
  void EnableFreeTurnButton() { EnableButton(FreeTurnButton); }
  void DisableFreeTurnButton() { DisableButton(FreeTurnButton); }
  void EnablePaidTurnButton() { EnableButton(PaidTurnButton); }
  void DisablePaidTurnButton() { DisableButton(PaidTurnButton); }
  /// Forgets the local copy of the last free time.
  void ResetTimer();
  void HideCoinsDelta();

  /// The angle of sector `index` of `count`: (360 / count, integer division) x (index + 1) degrees.
  static int SectorAngle(int count, int index);
  /// The sector that a draw `r` in 1..sum of weights lands on: the first whose running sum of
  /// weights reaches r; 0 when none does.
  static int SectorForDraw(const std::vector<FortuneWheelSector>& sectors, int r);
  /// The countdown's text, "{0:00}:{1:00}:{2:00}".
  static std::string FormatRemaining(int hours, int minutes, int seconds);

 private:
  int64_t NowTicks() const;
  /// The profile's coins (0 before a profile is loaded).
  int ProfileCoins() const;
  /// A spin is out with the server.
  bool _awaitingSpin = false;
  /// The balance the server answered for the turn under way, shown when the turn ends.
  std::string _serverCoinsAfterTurn;
  void StepTurn();
  void ShowDelta(const std::string& text);
};

}  // namespace economy
