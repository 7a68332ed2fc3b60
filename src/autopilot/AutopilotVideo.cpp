#include <boost/json.hpp>
#include <charconv>

#include "accounts/MyPlayerData.h"
#include "autopilot/Autopilot.h"
#include "economy/VideoRewardController.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "shell/scenes/AdOverlay.h"
#include "state/GameManager.h"

namespace autopilot {

using shell::AdOverlay;

namespace {

bool Shown(engine::GameObject* o) { return o && o->activeInHierarchy(); }

int Coins() {
  auto& gm = state::GameManager::Instance();
  return gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0;
}

std::string TextOf(engine::Engine& e, const std::string& name) {
  engine::GameObject* o = e.Find(name);
  auto* text = o ? o->GetComponent<engine::Text>() : nullptr;
  return text ? text->text : std::string();
}

int NumberIn(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  int n = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return n;
}

}  // namespace

bool Autopilot::VideoStep() {
  auto& e = engine();
  const std::string notice = TextOf(e, "NotEnoughCoinsVideoNotice");
  switch (phase) {
    case 0:  // the two-seat table, with a stake above the coins
      if (!InMenu() || !signedInReported || !Tap("TwoPlayerButton")) return false;
      phase = 1;
      return false;
    case 1:
      if (NumberIn(TextOf(e, "BidText")) <= Coins()) {
        if (!Tap("BidPlus")) Fail("no stake above the player's coins");
        return false;
      }
      if (Tap("PlayButton")) phase = 2;
      return false;
    case 2: {  // the not-enough-coins dialog, with its picture first
      if (!Shown(e.Find("NotEnoughCoinsDialog"))) return false;
      auto shot = shotSeen.find("not-enough-coins");
      if (screenshot && (shot == shotSeen.end() || shot->second >= 0)) return false;
      coinsBeforeVideo = Coins();
      if (Tap("NotEnoughCoinsVideoButton")) phase = 3;
      return false;
    }
    case 3: {  // the video plays to its end (a headless one has ended already)
      engine::GameObject* video = e.Find(AdOverlay::kVideoName);
      if (Shown(video)) {
        auto shot = shotSeen.find("rewarded-video");
        if (screenshot && (shot == shotSeen.end() || shot->second >= 0)) return false;
        if (TextOf(e, "RewardedVideoCountdown").rfind("Reward earned", 0) != 0) return false;
        if (Tap(AdOverlay::kVideoCloseName)) phase = 4;
        return false;
      }
      if (notice != economy::VideoRewardController::kWatching) phase = 4;
      return false;
    }
    case 4:  // the server pays
      if (Coins() == coinsBeforeVideo + 2 && notice == economy::VideoRewardController::PaidText()) {
        Emit({{"event", "video-reward"}, {"coins", Coins()}});
        Tap("NotEnoughCoinsOk");
        Tap("ConfigBack");
        phase = 5;
        return false;
      }
      if (!notice.empty() && notice != economy::VideoRewardController::kWatching &&
          notice != economy::VideoRewardController::PaidText())
        Fail("the video was not paid: " + notice);
      return false;
    case 5:
      if (Tap("ShopButton")) phase = 6;
      return false;
    case 6:
      if (Tap("ShopTabCoins")) phase = 7;
      Linger();
      return false;
    default: {
      auto shot = shotSeen.find("shop-coins");
      if (screenshot && (shot == shotSeen.end() || shot->second >= 0)) return false;
      return Tap("ShopClose");
    }
  }
}

}  // namespace autopilot
