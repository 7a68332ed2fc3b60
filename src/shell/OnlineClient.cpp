/*
 * Builds the network clients for one server address and a gate that holds the realtime client's
 * seat events against the state of the board. The gate's callbacks look up the running game
 * through GameManager on each call, so nothing here keeps a pointer to a table or board between
 * matches. The bundle handed out by services() holds plain pointers, which are valid only while
 * this object lives.
 */
#include "shell/OnlineClient.h"

#include <algorithm>

#include "matchmaking/SeatEventGate.h"
#include "rules/IMiniGame.h"
#include "rules/ITableController.h"
#include "services/net/BackendClient.h"
#include "services/net/ChatClient.h"
#include "services/net/RealtimeNetClient.h"
#include "services/net/SocialSdkClient.h"
#include "services/net/WebBackendClient.h"
#include "state/GameManager.h"

namespace shell {

namespace {
/// The backend's title id of this game (a setting of the build).
constexpr const char* kTitleId = "ludo-vorlo";

/// A client's transport: the factory's, or null for real sockets.
std::unique_ptr<services::net::NetIo> Make(const OnlineClient::TransportFactory& transport) {
  // Calling an empty std::function throws, so a missing factory is turned into null here.
  return transport ? transport() : nullptr;
}
}  // namespace

OnlineClient::OnlineClient(services::net::ServerAddress address, const TransportFactory& transport)
    : where(address),
      realtime(std::make_unique<services::net::RealtimeNetClient>(address, Make(transport))),
      backend(std::make_unique<services::net::BackendClient>(address, kTitleId, Make(transport))),
      web(std::make_unique<services::net::WebBackendClient>(address, Make(transport))),
      chat(std::make_unique<services::net::ChatClient>(address, Make(transport))),
      social(std::make_unique<services::net::SocialSdkClient>(address, Make(transport))) {
  matchmaking::SeatEventGate::BoardView view;
  // The board says exactly when a seat waits for its roll, its pawn choice or its hand-over.
  view.readyFor = [](uint8_t code, int seat) {
    auto* board = state::GameManager::Instance().miniGame;
    return board != nullptr && board->ReadyFor(code, seat);
  };
  // Without a table each id counts as placed, while matchRunning below answers false in the same
  // situation.
  view.placed = [](const std::string& id) {
    auto* table = state::GameManager::Instance().table;
    if (!table) return true;
    auto places = table->PlaceIds();
    return std::find(places.begin(), places.end(), id) != places.end();
  };
  view.matchRunning = [] {
    auto* table = state::GameManager::Instance().table;
    return table != nullptr && !table->MatchOver();
  };
  view.waitsForInput = [](int seat) {
    auto* board = state::GameManager::Instance().miniGame;
    return board != nullptr && board->TurnSeat() == seat &&
           (board->AwaitsRoll(seat) || board->AwaitsMove(seat) || board->AwaitsHandOver(seat));
  };
  // An index outside the list or an empty slot gives an empty id: with four seats, both -1 and 4
  // do.
  view.seatId = [](int seat) {
    const auto& seats = state::GameManager::Instance().playerObjects;
    return seat >= 0 && seat < static_cast<int>(seats.size()) && seats[seat] ? seats[seat]->id : std::string();
  };
  // The gate is declared last in the class, so it is destroyed first, while the realtime client it
  // was given still exists.
  gate = std::make_unique<matchmaking::SeatEventGate>(*realtime, view);
}

// Defined here because the header only forward-declares the clients, and unique_ptr needs their
// full types to delete them.
OnlineClient::~OnlineClient() = default;

void OnlineClient::UseIdentitySecrets(const std::string& identitiesFile) {
  social->SetIdentitySecrets(services::net::SocialSdkClient::ReadIdentitySecrets(identitiesFile));
}

accounts::OnlineServices OnlineClient::services() const {
  return accounts::OnlineServices{realtime.get(), backend.get(), web.get(), chat.get(), gate.get(), social.get()};
}

void OnlineClient::Service() { services().Service(); }

bool OnlineClient::RealtimeConnected() const { return realtime->IsConnected(); }

}  // namespace shell
