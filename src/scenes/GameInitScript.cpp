#include "scenes/GameInitScript.h"

#include "protocol/events/MatchEvents.h"
#include "services/RealtimeClient.h"
#include "state/GameManager.h"

namespace scenes {

void GameInitScript::Start() {
  auto& gm = state::GameManager::Instance();
  // Outside a room (offline) the realtime client sends nothing.
  if (gm.roomOwner && gm.realtime)
    gm.realtime->RaiseEvent(kBoardSceneStarted, ludo::protocol::BoardSceneStartedEvent{}.Format(), true);
}

}  // namespace scenes
