#pragma once
#include <string>

namespace accounts {

class PlayFabManager;

/// The connection-loss flow of the session manager: any realtime disconnection (asked for or not)
/// ends the session: the managers are destroyed, the game state is reset and the sign-in scene,
/// whose new managers sign in again with the remembered kind, is loaded. Answers still on their way
/// to the old managers are dropped with them. Owned by PlayFabManager, which forwards here.
class ConnectionLoss {
 public:
  explicit ConnectionLoss(PlayFabManager& owner) : owner(owner) {}
  ConnectionLoss(const ConnectionLoss&) = delete;
  ConnectionLoss& operator=(const ConnectionLoss&) = delete;

  void DisconnecteFromPhoton();
  void OnDisconnected(const std::string& cause);
  void switchUser();

 private:
  PlayFabManager& owner;
};

}  // namespace accounts
