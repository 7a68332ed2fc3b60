#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/TimerQueue.h"

namespace engine {
class GameObject;
class Image;
}  // namespace engine

namespace table {

class ClockCheck;

/// A seat's turn clock: a radial fill that empties in the turn's length, warns once per match in
/// its last quarter and, on the local seat's clock of an online match, ends the turn when it runs
/// out. The fill is computed from the time it was last refilled or resumed; the warning and the
/// run-out are timers, so the clock costs nothing between them (and no frame can skip them).
class UpdatePlayerTimer : public engine::Component {
 public:
  /// Takes the fill image on its object and starts running from its fill.
  void OnEnable() override;
  /// Hidden: refills, unpauses, silences.
  void OnDisable() override;
  /// Copies the current fill into the image for drawing.
  void Update() override;

  /// Full clock, running.
  void restartTimer();
  /// Stops the clock where it is.
  void Pause();
  /// Lets the clock run on from `fill` (1: a whole turn's time left): a turn picked up half-way.
  void RunFrom(float fill);
  /// The fill fraction now (1 full, 0 empty).
  float FillAmount() const;

  /// Switches the per-frame copy of the fill into the image (simulations have nobody to draw for).
  static bool& DrawFill();
  /// Whether the clock is running now (shown, not paused, not run out).
  bool Running() const { return running; }
  /// Warns or runs out when the time has come, and otherwise asks to be checked again at the
  /// next deadline.
  void Check();

  float playerTime = 20.0f;
  engine::GameObject* timerObject = nullptr;
  engine::Image* timer = nullptr;
  /// The ring's colour at `fill` (1 full, 0 run out), `seconds` into the turn: its own colour
  /// until the last quarter, then a red that pulses twice a second, so the last seconds show.
  static engine::Color RingColor(engine::Color own, float fill, double seconds);
  bool timeSoundsStarted = false;
  bool isFirstTime = true;
  std::vector<std::string> audioSources{"clock_warning"};
  engine::GameObject* GUIController = nullptr;
  /// The table's shared check; without one the clock keeps a timer of its own.
  ClockCheck* sharedCheck = nullptr;
  bool myTimer = false;
  bool paused = false;
  /// How often the clock's run-out has been reported to the table (for tests and logs).
  int runOuts = 0;

 private:
  void Resume(float fill);
  void Schedule();
  double NextDeadline() const;
  void Warn();
  void RunOut();
  void SetFill(float fill);
  engine::Color ownColor{255, 255, 255, 255};
  bool ownColorKept = false;
  float fillAtResume = 1.0f;
  double resumedAt = 0;
  bool running = false;
  engine::TimerId check;
  double checkDue = 0;
};

}  // namespace table
