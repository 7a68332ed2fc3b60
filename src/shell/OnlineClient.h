#pragma once
#include <functional>
#include <memory>

#include "services/net/ServerAddress.h"
#include "signin/OnlineServices.h"

namespace services::net {
class NetIo;
class RealtimeNetClient;
class BackendClient;
class WebBackendClient;
class ChatClient;
class SocialSdkClient;
}  // namespace services::net

namespace matchmaking {
class SeatEventGate;
}

namespace shell {

/// The network clients of one game process, all pointed at one server. Created once at start and
/// kept for the whole run: the session managers come and go, the connections' owners stay.
class OnlineClient {
 public:
  /// Makes one client's transport (each client has its own).
  using TransportFactory = std::function<std::unique_ptr<services::net::NetIo>()>;
  /// Clients for `address` over real sockets, or over what `transport` makes (the in-process
  /// tests' in-memory links); the board's gate asks the running board when a seat's event applies.
  explicit OnlineClient(services::net::ServerAddress address, const TransportFactory& transport = {});
  ~OnlineClient();
  /// The server's identities.json, whose secrets the social sign-in stand-in asks for (without
  /// them social sign-in is refused).
  void UseIdentitySecrets(const std::string& identitiesFile);
  accounts::OnlineServices services() const;
  /// Delivers every client's callbacks on this (the game's) thread.
  void Service();
  const services::net::ServerAddress& address() const { return where; }
  /// Whether the realtime connection is up (signed in to the server's rooms).
  bool RealtimeConnected() const;

 private:
  services::net::ServerAddress where;
  std::unique_ptr<services::net::RealtimeNetClient> realtime;
  std::unique_ptr<services::net::BackendClient> backend;
  std::unique_ptr<services::net::WebBackendClient> web;
  std::unique_ptr<services::net::ChatClient> chat;
  std::unique_ptr<services::net::SocialSdkClient> social;
  std::unique_ptr<matchmaking::SeatEventGate> gate;
};

}  // namespace shell
