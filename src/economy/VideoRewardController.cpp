#include "economy/VideoRewardController.h"

#include "accounts/MyPlayerData.h"
#include "accounts/StaticStrings.h"
#include "economy/GoogleMobileAdsManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "services/VideoRewardBackend.h"
#include "state/GameManager.h"

namespace economy {

std::string VideoRewardController::PaidText() {
  return "+" + std::to_string(state::StaticStrings::rewardForVideoAd) + " coins for the video.";
}

void VideoRewardController::Say(const std::string& text) {
  if (!notice) return;
  notice->text = text;
  notice->gameObject()->SetActive(true);
}

// A backend set on the component wins. Otherwise the cast yields null when the profile's backend
// does not offer video rewards.
services::VideoRewardBackend* VideoRewardController::Backend() const {
  if (backend) return backend;
  auto& profile = state::GameManager::Instance().myPlayerData;
  return profile ? dynamic_cast<services::VideoRewardBackend*>(profile->backend) : nullptr;
}

void VideoRewardController::Watch() {
  auto* ads = GoogleMobileAdsManager::Instance();
  // Checked before the video plays, so the player does not watch one that cannot be paid.
  if (!Backend()) return Say(kNoServer);
  GoogleMobileAdsManager::RewardHandlers handlers;
  handlers.earned = Guard([this](const std::string& confirmation) { Claim(confirmation); });
  handlers.failed = Guard([this](const std::string& message) { Say(message); });
  if (!ads || !ads->ShowAdmobRewardedVideo(std::move(handlers))) return Say(kNoVideo);
  Say(kWatching);
}

void VideoRewardController::Claim(const std::string& confirmation) {
  // Looked up again, since the session may have changed while the video ran.
  auto* server = Backend();
  if (!server) return Say(kNoServer);
  // The payment stands even when this button's screen closed meanwhile: the values go to the
  // profile cache in any case, the text only while the button lives.
  auto take = takeServerValues;
  // take is a copy outside Guard, so storing the values needs nothing from this object; only the
  // message is guarded.
  server->ClaimVideoReward(
      confirmation,
      [take, done = Guard([this] { Say(PaidText()); })](const services::UserData& values) mutable {
        if (take) take(values);
        done();
      },
      Guard([this](const std::string& message) {
        engine::Log::Info("Video reward refused: " + message);
        Say(message);
      }));
}

}  // namespace economy
