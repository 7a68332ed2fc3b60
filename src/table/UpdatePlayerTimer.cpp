#include "table/UpdatePlayerTimer.h"

#include <algorithm>
#include <cmath>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "rules/ITableController.h"
#include "state/GameManager.h"
#include "table/ClockCheck.h"

namespace table {

using state::GameManager;

bool& UpdatePlayerTimer::DrawFill() {
  static bool draw = true;
  return draw;
}

float UpdatePlayerTimer::FillAmount() const {
  if (!running) return fillAtResume;
  float elapsed = static_cast<float>(engine().time() - resumedAt);
  return std::clamp(fillAtResume - elapsed / playerTime, 0.0f, 1.0f);
}

engine::Color UpdatePlayerTimer::RingColor(engine::Color own, float fill, double seconds) {
  if (fill >= 0.25f || fill <= 0.0f) return own;
  // Between a strong red and a light one, twice a second.
  const float pulse = 0.5f + 0.5f * static_cast<float>(std::cos(seconds * 4.0 * 3.14159265358979));
  auto mix = [pulse](int strong, int light) { return static_cast<unsigned char>(light + (strong - light) * pulse); };
  return {mix(235, 255), mix(40, 150), mix(40, 140), own.a};
}

void UpdatePlayerTimer::SetFill(float fill) {
  if (!timer) return;
  if (!ownColorKept) {
    ownColor = timer->color;
    ownColorKept = true;
  }
  timer->fillAmount = fill;
  timer->color = RingColor(ownColor, fill, running ? engine().time() - resumedAt : 0.0);
}

void UpdatePlayerTimer::OnEnable() {
  if (!timer) timer = gameObject()->GetComponent<engine::Image>();
  if (!paused) Resume(fillAtResume);
}

void UpdatePlayerTimer::OnDisable() {
  CancelInvoke();  // its own check, if it has one; a shared check finds it stopped and skips it
  running = false;
  fillAtResume = 1.0f;
  paused = false;
  SetUpdating(false);
  SetFill(1.0f);
}

void UpdatePlayerTimer::Update() { SetFill(FillAmount()); }

void UpdatePlayerTimer::restartTimer() {
  // A roll refills the clock from more than one place in the same instant; once is enough.
  if (running && !paused && fillAtResume == 1.0f && resumedAt == engine().time()) return;
  paused = false;
  Resume(1.0f);
}

void UpdatePlayerTimer::RunFrom(float fill) {
  paused = false;
  Resume(std::clamp(fill, 0.0f, 1.0f));
}

void UpdatePlayerTimer::Pause() {
  float fill = FillAmount();
  paused = true;
  running = false;  // a pending check finds the clock stopped and does nothing
  fillAtResume = fill;
  SetUpdating(false);
  SetFill(fill);
}

void UpdatePlayerTimer::Resume(float fill) {
  fillAtResume = fill;
  SetFill(fill);
  if (!gameObject()->activeInHierarchy()) {
    running = false;
    return;
  }
  resumedAt = engine().time();
  running = true;
  playerTime = GameManager::Instance().playerTime;
  if (playerTime <= 0) playerTime = 20.0f;
  if (DrawFill()) SetUpdating(true);
  Schedule();
}

double UpdatePlayerTimer::NextDeadline() const {
  double out = resumedAt + static_cast<double>(fillAtResume) * playerTime;
  if (timeSoundsStarted) return out;
  // The warning is due once the fill drops below a quarter.
  double warn = resumedAt + std::max(0.0, static_cast<double>(fillAtResume - 0.25f) * playerTime);
  return std::min(warn, out);
}

void UpdatePlayerTimer::Schedule() {
  // One pending check at most. A turn refills the clock many times; a check that comes too early
  // (the clock was refilled since) just arms itself again for the new deadline.
  const double due = NextDeadline();
  if (sharedCheck) {
    sharedCheck->Arm(this, due);
    return;
  }
  if (engine().timers().IsPending(check)) {
    if (checkDue <= due) return;
    Cancel(check);
  }
  checkDue = due;
  check = After(due - engine().time(), [this] { Check(); });
}

void UpdatePlayerTimer::Check() {
  if (!running) return;
  const double now = engine().time() + 1e-9;
  if (!timeSoundsStarted && now >= NextDeadline()) Warn();
  if (now >= resumedAt + static_cast<double>(fillAtResume) * playerTime) {
    RunOut();
    return;
  }
  Schedule();
}

void UpdatePlayerTimer::Warn() {
  if (timeSoundsStarted) return;
  timeSoundsStarted = true;
  if (!audioSources.empty()) engine().audio().Play(audioSources[0]);
}

void UpdatePlayerTimer::RunOut() {
  running = false;
  fillAtResume = 0.0f;
  SetUpdating(false);
  SetFill(0.0f);
  auto& gm = GameManager::Instance();
  gm.stopTimer = true;
  // Offline, an empty clock ends nothing; online only the local seat's clock acts, and it asks
  // once (the table pauses or restarts the clock as the automatic roll begins).
  if (gm.offlineMode || !myTimer) return;
  ++runOuts;
  if (GUIController)
    if (auto* table = GUIController->GetComponent<rules::ITableController>()) table->SendFinishTurn(true);
}

}  // namespace table
