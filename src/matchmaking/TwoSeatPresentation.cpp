#include "matchmaking/TwoSeatPresentation.h"

#include <algorithm>

#include "accounts/StaticStrings.h"
#include "coin_format/CoinFormat.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "matchmaking/ControlAvatars.h"
#include "matchmaking/RoomHost.h"
#include "protocol/events/MatchEvents.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"

namespace matchmaking {

namespace {
void Show(engine::GameObject* object, bool on) {
  if (object) object->SetActive(on);
}
void SetAlpha(engine::Text* text, float alpha) {
  // Adding 0.5 rounds to the nearest step: 0.98 gives 249.9 and is stored as 250, not 249.
  if (text) text->color.a = static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
}
}  // namespace

void TwoSeatPresentation::Begin() {
  // Drops steps still pending from an earlier run before the flags they would act on are reset.
  CancelInvoke();
  spinning = true;
  transferring = started = gaveUpShown = false;
  spinClock = 0;
  stakeLeft = pot = 0;
  Show(coinPiles, false);
  Show(cantPlayNowOppo, false);
  if (spinningAvatar) spinningAvatar->gameObject()->SetActive(true);
  if (opponentName) opponentName->text = "";
  if (potCoin) potCoin->color.a = 0;
  SetUpdating(true);
}

void TwoSeatPresentation::Stop() {
  CancelInvoke();
  spinning = transferring = false;
  SetUpdating(false);
}

void TwoSeatPresentation::Update() {
  if (!spinning || state::GameManager::Instance().gameSceneStarted) return;
  spinClock += engine().deltaTime();
  // A long frame may advance several avatars, and the time left over carries into the next frame.
  // spinFrame must be above zero for this loop to end.
  while (spinClock >= spinFrame) {
    spinClock -= spinFrame;
    spinIndex = (spinIndex + 1) % std::max(avatarCount, 1);
    if (spinningAvatar) spinningAvatar->sprite = "avatar:" + std::to_string(spinIndex);
  }
}

void TwoSeatPresentation::OpponentFound() {
  // A repeated call leaves the first countdown running instead of restarting it.
  if (!spinning || IsInvoking("EndSpin")) return;
  Invoke("EndSpin", kSpinAfterFound, [this] { EndSpin(); });
}

// Delays are measured from a fixed start time, so one late step does not push back all those after
// it. A time already past gives 0.
double TwoSeatPresentation::Until(double when) const { return std::max(0.0, when - engine().time()); }

bool TwoSeatPresentation::OpponentStayed() const {
  // No one can refuse a seat in this game. A bot is no member of the room and never leaves its
  // seat; a person stayed while the room still holds two.
  const std::string& seat = state::GameManager::Instance().opponentsIDs[0];
  if (seat.rfind(state::PlayerObject::kBotMarker, 0) == 0) return true;
  return host && host->RoomPlayerCount() >= 2;
}

void TwoSeatPresentation::EndSpin() {
  // Cleared first, so Update cannot replace the final avatar chosen below.
  spinning = false;
  SetUpdating(false);
  auto& gm = state::GameManager::Instance();
  // The opponent's own fields are filled by nothing in this game; the seat's profile stands in.
  std::string avatar = !gm.avatarOpponent.empty() ? gm.avatarOpponent : gm.opponentsAvatars[0];
  std::string name = !gm.nameOpponent.empty() ? gm.nameOpponent : gm.opponentsNames[0];
  if (spinningAvatar) spinningAvatar->sprite = avatar.empty() ? noAvatarSprite : avatar;
  if (opponentName) opponentName->text = name;
  if (!OpponentStayed()) {
    GiveUp();
    return;
  }
  ShowStakes();
}

void TwoSeatPresentation::ShowStakes() {
  const long long stake = state::GameManager::Instance().payoutCoins;
  stakeLeft = stake;
  pot = 0;
  transferring = true;
  Show(coinPiles, true);
  for (auto* label : {myStakeText, oppoStakeText}) {
    if (!label) continue;
    label->text = economy::CoinFormat::Compact(stake);
    SetAlpha(label, 1.0f);
  }
  if (potText) potText->text = "0";
  transferStart = engine().time() + kPauseBeforeTransfer;
  Invoke("TransferStep", kPauseBeforeTransfer, [this] {
    engine().audio().Play(transferSound);
    TransferStep(1);
  });
}

void TwoSeatPresentation::TransferStep(int step) {
  const long long stake = state::GameManager::Instance().payoutCoins;
  // With 50 steps a stake of 120 gives slices of 2: step 1 leaves 118 and a pot of 4, step 49
  // leaves 22 and 196, and step 50 ends at 0 and 240.
  const long long slice = stake / kTransferSteps;
  stakeLeft -= slice;
  pot += 2 * slice;
  if (step == kTransferSteps) {
    // Whole slices leave the remainder of a stake that 50 does not divide (all of a stake below
    // 50) behind: the last step moves it, so the pot ends holding both stakes.
    stakeLeft = 0;
    pot = 2 * stake;
  }
  // The stake labels fade as they empty: half visible at step 25, gone at step 50.
  const float alpha = 1.0f - 0.02f * static_cast<float>(step);
  for (auto* label : {myStakeText, oppoStakeText}) {
    if (!label) continue;
    label->text = std::to_string(stakeLeft);
    SetAlpha(label, alpha);
  }
  if (potText) potText->text = std::to_string(pot);
  if (step < kTransferSteps) {
    // Step 1 ran at transferStart, so step n + 1 is due n intervals after it.
    Invoke("TransferStep", Until(transferStart + step * kTransferStep), [this, step] { TransferStep(step + 1); });
    return;
  }
  if (potText) potText->text = economy::CoinFormat::Compact(pot);
  fadeStart = engine().time();
  FadeInCoin(1);
}

void TwoSeatPresentation::FadeInCoin(int step) {
  // The last step gives exactly 255, a fully opaque coin.
  if (potCoin) potCoin->color.a = static_cast<uint8_t>(255 * step / kCoinFadeSteps);
  if (step < kCoinFadeSteps) {
    Invoke("FadeInCoin", Until(fadeStart + step * kCoinFadeStep), [this, step] { FadeInCoin(step + 1); });
    return;
  }
  StartMatch();
}

void TwoSeatPresentation::StartMatch() {
  transferring = false;
  started = true;
  auto& gm = state::GameManager::Instance();
  if (!host) return;
  host->SetImReady(true);
  if (!gm.offlineMode)
    host->RaiseRoomEvent(kMatchStarted, ludo::protocol::MatchUpStartedEvent{gm.cueIndex, gm.cueTime}.Format());
  // Catches an opponent who left while the coins were moving, after EndSpin's check had passed.
  if (!OpponentStayed()) GiveUp();
}

void TwoSeatPresentation::GiveUp() {
  // Has to come before the Invoke below, which it would otherwise cancel too.
  CancelInvoke();
  spinning = transferring = false;
  gaveUpShown = true;
  SetUpdating(false);
  Show(coinPiles, false);
  Show(cantPlayNowOppo, true);
  // The notice stays up for kGiveUpDelay before the room is left and the screen hidden.
  Invoke("GiveUp", kGiveUpDelay, [this] {
    if (host) {
      host->LeaveRoom();
      host->SetKeepAliveInBackground(state::StaticStrings::photonDisconnectTimeoutLong);
    }
    if (screen) screen->Hide();
  });
}

}  // namespace matchmaking
