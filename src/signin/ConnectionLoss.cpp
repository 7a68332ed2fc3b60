#include "signin/ConnectionLoss.h"

#include "accounts/MyPlayerData.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "matchmaking/ConnectionLostController.h"
#include "services/net/AccountBackend.h"
#include "services/net/ChatConnection.h"
#include "services/net/LinkRules.h"
#include "services/net/NetIo.h"
#include "services/net/RealtimeRooms.h"
#include "signin/FacebookManager.h"
#include "signin/PlayFabManager.h"
#include "state/GameManager.h"

namespace accounts {

void ConnectionLoss::DisconnecteFromPhoton() {
  if (auto* realtime = owner.services().realtime) realtime->Disconnect();
}

void ConnectionLoss::OnDisconnected(const std::string& cause) {
  engine::Log::Info("Disconnected from photon");
  auto* lost = matchmaking::ConnectionLostController::Current();
  if (lost && cause == matchmaking::ConnectionLostController::kReplacedCause) {
    engine::Log::Info("This device signed in again elsewhere (another window): waiting for the player");
    lost->replaced = true;
    lost->reconnecting = false;
  } else if (lost && cause != services::net::close_cause::kByClient) {
    lost->reconnecting = true;  // the sign-in scene says so while it signs in again
    if (cause == services::net::NetIo::kSilentLinkReason)
      lost->quickRetryUntil = owner.engine().time() + owner.silentLinkRetryForSeconds;
  }
  if (auto* realtime = owner.services().realtime) realtime->Disconnect();
  switchUser();
}

void ConnectionLoss::switchUser() {
  const auto& online = owner.services();
  auto& gm = state::GameManager::Instance();
  if (online.chat) online.chat->Disconnect();
  if (online.backend) online.backend->ForgetSession();
  if (auto* fb = FacebookManager::Current()) fb->destroy();
  gm.avatarMy.clear();
  FacebookManager::logged() = false;
  gm.resetAllData();
  gm.myPlayerData = std::make_shared<MyPlayerData>(online.backend);
  owner.engine().scenes().LoadScene("LoginSplash");
  owner.destroy();
}

}  // namespace accounts
