#include "matchmaking/BackgroundKeepAlive.h"

#include "engine/Log.h"
#include "services/net/RealtimeRooms.h"
#include "state/GameManager.h"
#include "accounts/StaticStrings.h"

namespace matchmaking {

void BackgroundKeepAlive::Rearm() {
  if (counting()) OnApplicationPause(true);
}

void BackgroundKeepAlive::OnApplicationPause(bool paused) {
  CancelInvoke(kTimerName);
  if (!paused || !realtime.IsConnected()) return;
  Invoke(kTimerName, realtime.KeepAliveInBackground(), [this] {
    engine::Log::Info("In the background past the keep-alive: disconnecting");
    auto& gm = state::GameManager::Instance();
    if (!realtime.CurrentRoom().name.empty() && !gm.gameSceneStarted)
      gm.menuNotice = std::string(state::StaticStrings::searchCancelledInBackground);
    realtime.Disconnect();
  });
}

}  // namespace matchmaking
