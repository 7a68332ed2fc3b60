/*
 * Arms a timer when the app is paused while connected and disconnects when it runs out; each pause
 * or resume first cancels the earlier timer.
 */
#include "matchmaking/BackgroundKeepAlive.h"

#include "engine/Log.h"
#include "services/net/RealtimeRooms.h"

namespace matchmaking {

void BackgroundKeepAlive::OnApplicationPause(bool paused) {
  CancelInvoke(kTimerName);
  if (!paused || !realtime.IsConnected()) return;
  Invoke(kTimerName, realtime.KeepAliveInBackground(), [this] {
    engine::Log::Info("In the background past the keep-alive: disconnecting");
    realtime.Disconnect();
  });
}

}  // namespace matchmaking
