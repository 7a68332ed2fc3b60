#include "shell/OnlineClient.h"

#include <algorithm>

#include "engine/Engine.h"
#include "matchmaking/SeatEventGate.h"
#include "services/net/BackendClient.h"
#include "services/net/ChatClient.h"
#include "services/net/RealtimeNetClient.h"
#include "services/net/WebBackendClient.h"
#include "state/GameManager.h"

namespace shell {

namespace {
/// The backend's title id of this game (a setting of the build).
constexpr const char* kTitleId = "ludo-vorlo";
}  // namespace

OnlineClient::OnlineClient(services::net::ServerAddress address, engine::Engine& engine)
    : where(address),
      realtime(std::make_unique<services::net::RealtimeNetClient>(address)),
      backend(std::make_unique<services::net::BackendClient>(address, kTitleId)),
      web(std::make_unique<services::net::WebBackendClient>(address)),
      chat(std::make_unique<services::net::ChatClient>(address)) {
  matchmaking::SeatEventGate::BoardView view;
  view.currentSeat = [] {
    auto& gm = state::GameManager::Instance();
    if (!gm.currentPlayer) return -1;
    for (size_t i = 0; i < gm.playerObjects.size(); ++i)
      if (gm.playerObjects[i].get() == gm.currentPlayer) return static_cast<int>(i);
    return -1;
  };
  // A pawn still walking on this device: the next roll or move waits until it has arrived.
  view.boardBusy = [&engine] { return engine.tweens().running() > 0; };
  gate = std::make_unique<matchmaking::SeatEventGate>(*realtime, view);
}

OnlineClient::~OnlineClient() = default;

accounts::OnlineServices OnlineClient::services() const {
  return accounts::OnlineServices{realtime.get(), backend.get(), web.get(), chat.get(), gate.get()};
}

void OnlineClient::Service() { services().Service(); }

}  // namespace shell
