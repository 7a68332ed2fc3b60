#include "economy/FortuneWheelManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "accounts/MyPlayerData.h"
#include "coin_format/CoinFormat.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Widgets.h"
#include "state/GameManager.h"

namespace economy {

namespace {

void Show(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}

// A stored time that is not a number (never written by this game) reads as `fallback`.
int64_t ParseTicks(const std::string& text, int64_t fallback) {
  const char* begin = text.c_str();
  char* end = nullptr;
  long long value = std::strtoll(begin, &end, 10);
  return end == begin ? fallback : static_cast<int64_t>(value);
}

}  // namespace

void FortuneWheelManager::Awake() { SetUpdating(true); }

void FortuneWheelManager::OnEnable() { HideCoinsDelta(); }

void FortuneWheelManager::Start() {
  engine::Log::Info("Fortune wheel awake");
  auto& prefs = engine().prefs();
  if (auto& data = state::GameManager::Instance().myPlayerData) {
    prefs.SetString(LastFreeTurnTimeTicksKey, data->GetLastFortuneTime());
    prefs.Save();
  }
  if (startFromProfileCoins) _currentCoinsAmount = ProfileCoins();
  _previousCoinsAmount = _currentCoinsAmount;
  if (CurrentCoinsText) CurrentCoinsText->text = CoinFormat::Grouped(_currentCoinsAmount);
  for (auto& sector : Sectors)
    if (sector.ValueTextObject) sector.ValueTextObject->text = sector.RewardValue;
  if (!IsFreeTurnEnabled) {
    Show(NextTurnTimerWrapper, false);
  } else {
    SetNextFreeTime();
    if (!prefs.HasKey(LastFreeTurnTimeTicksKey)) {
      prefs.SetString(LastFreeTurnTimeTicksKey, std::to_string(NowTicks()));
      prefs.Save();
    }
  }
  if (TimeToFreeTurnIndicator) timeToFreeText = TimeToFreeTurnIndicator->GetComponentInChildren<engine::Text>();
}

void FortuneWheelManager::Update() {
  ShowTurnButtons();
  if (IsFreeTurnEnabled) UpdateFreeTurnTimer();
  if (_isStarted) StepTurn();
}

void FortuneWheelManager::SetNextFreeTime() {
  engine::Log::Info("Next free turn");
  _timerRemainingHours = TimerMaxHours;
  _timerRemainingMinutes = TimerMaxMinutes;
  _timerRemainingSeconds = TimerMaxSeconds;
  int64_t now = NowTicks();
  int64_t last = ParseTicks(engine().prefs().GetString(LastFreeTurnTimeTicksKey, std::to_string(now)), now);
  int64_t wait = int64_t(TimerMaxHours) * 3600 + int64_t(TimerMaxMinutes) * 60 + TimerMaxSeconds;
  _nextFreeTurnTime = last + wait * kTicksPerSecond;
  _isFreeTurnAvailable = false;
}

void FortuneWheelManager::UpdateFreeTurnTimer() {
  if (_isFreeTurnAvailable) return;
  // Whole seconds, truncated towards zero: a time already passed gives parts below 1.
  int64_t remaining = (_nextFreeTurnTime - NowTicks()) / kTicksPerSecond;
  _timerRemainingHours = int((remaining / 3600) % 24);
  _timerRemainingMinutes = int((remaining / 60) % 60);
  _timerRemainingSeconds = int(remaining % 60);
  if (_timerRemainingHours < 1 && _timerRemainingMinutes < 1 && _timerRemainingSeconds < 1) {
    Show(FreeTurnIndicator, true);
    Show(TimeToFreeTurnIndicator, false);
    if (NextFreeTurnTimerText) NextFreeTurnTimerText->text = "Ready!";
    _isFreeTurnAvailable = true;
    return;
  }
  Show(FreeTurnIndicator, false);
  Show(TimeToFreeTurnIndicator, true);
  std::string shown = FormatRemaining(_timerRemainingHours, _timerRemainingMinutes, _timerRemainingSeconds);
  if (NextFreeTurnTimerText) NextFreeTurnTimerText->text = shown;
  if (timeToFreeText) timeToFreeText->text = shown;
}

void FortuneWheelManager::ShowTurnButtons() {
  if (_isFreeTurnAvailable) {
    ShowFreeTurnButton();
    EnableFreeTurnButton();
  } else if (!IsPaidTurnEnabled) {
    ShowFreeTurnButton();
    DisableFreeTurnButton();
  } else {
    ShowPaidTurnButton();
    if (!_isStarted && ProfileCoins() >= TurnCost)
      EnablePaidTurnButton();
    else
      DisablePaidTurnButton();
  }
  // A greyed-out paid spin says why: the coins are short (not while the wheel turns).
  const bool shortOfCoins = !_isFreeTurnAvailable && IsPaidTurnEnabled && !_isStarted && ProfileCoins() < TurnCost;
  if (paidTurnHint) Show(paidTurnHint, shortOfCoins);
}

void FortuneWheelManager::ShowFreeTurnButton() {
  if (FreeTurnButton) Show(FreeTurnButton->gameObject(), true);
}

void FortuneWheelManager::ShowPaidTurnButton() {
  if (PaidTurnButton) Show(PaidTurnButton->gameObject(), true);
  if (FreeTurnButton) Show(FreeTurnButton->gameObject(), false);
}

void FortuneWheelManager::EnableButton(engine::Button* button) {
  if (!button) return;
  button->interactable = true;
  if (auto* image = button->gameObject()->GetComponent<engine::Image>()) image->color = {255, 255, 255, 255};
}

void FortuneWheelManager::DisableButton(engine::Button* button) {
  if (!button) return;
  button->interactable = false;
  if (auto* image = button->gameObject()->GetComponent<engine::Image>()) image->color = {255, 255, 255, 128};
}

void FortuneWheelManager::TurnWheelButtonClick() {
  // A second tap during a turn (a free spin that came due meanwhile, or a tap in the frame that
  // started the turn) or while the server decides would start another turn.
  if (_isStarted || _awaitingSpin) return;
  bool free = _isFreeTurnAvailable;
  if (!free && !(IsPaidTurnEnabled && ProfileCoins() >= TurnCost)) return;
  auto& data = state::GameManager::Instance().myPlayerData;
  services::WalletBackend* wallet = data ? data->wallet() : nullptr;
  if (!wallet) {
    engine::Log::Info("Fortune wheel: no server to spin with");
    return;
  }
  // The server decides whether the free spin is due, charges a paid one, draws the sector and
  // pays it at once; the wheel then turns to that sector and shows the reward when it stops.
  _awaitingSpin = true;
  std::weak_ptr<services::UserData> record = data->weakRecord();
  services::ProfileBackend* backend = data->backend;
  engine::Lifetime::Witness screen = Watch();
  wallet->SpinFortuneWheel(
      services::NewRequestId(), free,
      [this, screen, record, free](const services::WalletOutcome& out) {
        if (!screen.Alive()) {
          // The screen is gone: the reward is paid anyway, so the cache takes the whole balance.
          accounts::MyPlayerData::TakeServerValues(record, out.values);
          return;
        }
        _awaitingSpin = false;
        services::UserData beforeReward = out.values;
        auto coins = out.values.find(accounts::MyPlayerData::CoinsKey);
        if (coins != out.values.end())
          beforeReward[coins->first] = std::to_string(ParseTicks(coins->second, 0) - out.reward);
        accounts::MyPlayerData::TakeServerValues(record, beforeReward);
        _serverCoinsAfterTurn = coins != out.values.end() ? coins->second : std::string();
        auto last = out.values.find(accounts::MyPlayerData::FortuneWheelLastFreeKey);
        TurnWheelTo(out.sector, free, last != out.values.end() ? last->second : std::to_string(NowTicks()));
      },
      [this, screen, record, backend](const std::string& message) {
        engine::Log::Info("Fortune wheel: the server refused the spin: " + message);
        accounts::MyPlayerData::Resync(backend, record);
        if (screen.Alive()) _awaitingSpin = false;
      });
}

void FortuneWheelManager::TurnWheel(bool isFree) {
  if (Sectors.empty()) {
    engine::Log::Info("turn wheel");
    engine::Log::Info("Fortune wheel has no sectors");
    return;
  }
  int sum = 0;
  for (const auto& sector : Sectors) sum += sector.Probability;
  // Every weight counts in full: r runs over 1..sum, so a sector of weight w wins w of sum draws.
  int index = sum > 0 ? SectorForDraw(Sectors, engine().random().RangeInclusive(1, sum)) : 0;
  TurnWheelTo(index, isFree, std::to_string(NowTicks()));
}

void FortuneWheelManager::TurnWheelTo(int index, bool isFree, const std::string& freeSpinTicks) {
  engine::Log::Info("turn wheel");
  if (Sectors.empty()) {
    engine::Log::Info("Fortune wheel has no sectors");
    return;
  }
  if (index < 0 || index >= static_cast<int>(Sectors.size())) index = 0;
  _currentLerpRotationTime = 0;
  int count = static_cast<int>(Sectors.size());
  _finalSector = &Sectors[size_t(index)];
  _finalAngle = float(SectorAngle(count, index) + 5 * 360);
  _isStarted = true;
  _previousCoinsAmount = _currentCoinsAmount;
  if (!isFree) {
    _currentCoinsAmount -= TurnCost;
    ShowDelta("-" + std::to_string(TurnCost));
    Invoke("HideCoinsDelta", 1.0, [this] { HideCoinsDelta(); });
  } else {
    // The server keeps the time of the free spin; the device keeps a copy for the countdown.
    engine().prefs().SetString(LastFreeTurnTimeTicksKey, freeSpinTicks);
    engine().prefs().Save();
    SetNextFreeTime();
  }
}

void FortuneWheelManager::StepTurn() {
  _currentLerpRotationTime += float(engine().deltaTime());
  float current = Circle ? Circle->transform.rotation : _finalAngle;
  if (_currentLerpRotationTime <= kTurnSeconds && current != _finalAngle) {
    float p = _currentLerpRotationTime / kTurnSeconds;
    float eased = p * p * p * (p * (6 * p - 15) + 10);
    if (Circle) Circle->transform.rotation = _startAngle + (_finalAngle - _startAngle) * eased;
    return;
  }
  _currentLerpRotationTime = kTurnSeconds;
  _isStarted = false;
  _startAngle = std::fmod(_finalAngle, 360.0f);
  // The same place on screen, kept below one round: the next turn's check above compares against
  // a final angle of at least five rounds, so it can never match before the turn has run.
  if (Circle) Circle->transform.rotation = _startAngle;
  if (_finalSector && _finalSector->RewardCallback) _finalSector->RewardCallback();
  Invoke("HideCoinsDelta", 1.0, [this] { HideCoinsDelta(); });
}

void FortuneWheelManager::RewardCoins(int amount) {
  _currentCoinsAmount += amount;
  ShowDelta("+" + std::to_string(amount));
  // The server paid the reward when it drew the sector; the cache shows it now, at the end of
  // the turn. A turn the server did not draw (a layout calling TurnWheel) shows it on the device only.
  auto& data = state::GameManager::Instance().myPlayerData;
  if (!data) return;
  std::string coins = _serverCoinsAfterTurn.empty() ? std::to_string(ProfileCoins() + amount) : _serverCoinsAfterTurn;
  _serverCoinsAfterTurn.clear();
  data->TakeServerValues({{accounts::MyPlayerData::CoinsKey, coins}});
}

void FortuneWheelManager::ResetTimer() {
  engine().prefs().DeleteKey(LastFreeTurnTimeTicksKey);
  engine().prefs().Save();
}

void FortuneWheelManager::HideCoinsDelta() {
  if (DeltaCoinsText) Show(DeltaCoinsText->gameObject(), false);
}

void FortuneWheelManager::ShowDelta(const std::string& text) {
  if (!DeltaCoinsText) return;
  DeltaCoinsText->text = text;
  Show(DeltaCoinsText->gameObject(), true);
}

int FortuneWheelManager::SectorAngle(int count, int index) { return count > 0 ? (360 / count) * (index + 1) : 0; }

int FortuneWheelManager::SectorForDraw(const std::vector<FortuneWheelSector>& sectors, int r) {
  int running = 0;
  for (size_t i = 0; i < sectors.size(); ++i) {
    running += sectors[i].Probability;
    if (running >= r) return static_cast<int>(i);
  }
  return 0;
}

std::string FortuneWheelManager::FormatRemaining(int hours, int minutes, int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
  return text;
}

int64_t FortuneWheelManager::NowTicks() const { return utcNow ? utcNow() : accounts::MyPlayerData::UtcNowTicks(); }

int FortuneWheelManager::ProfileCoins() const {
  auto& data = state::GameManager::Instance().myPlayerData;
  return data ? data->GetCoins() : 0;
}

}  // namespace economy
