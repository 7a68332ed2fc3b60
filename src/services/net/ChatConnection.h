#pragma once
// The chat and presence service as the game uses it here: connect with the backend's token,
// subscribe to the invitations channel, say "online", and follow the registered friends' status.
#include <functional>
#include <string>
#include <vector>

namespace services::net {

/// Chat connection state callbacks (on the game's thread inside Service()).
class ChatListener {
 public:
  virtual ~ChatListener() = default;
  virtual void OnConnected() {}
  virtual void OnSubscribed(const std::string& channel) {}
  virtual void OnDisconnected(const std::string& cause) {}
  /// A registered friend's status changed (0 offline, 2 online, ...).
  virtual void OnStatusUpdate(const std::string& user, int status, bool gotMessage, const std::string& message) {}
  /// A private message to this user (the sender gets a copy of its own, as the service does).
  virtual void OnPrivateMessage(const std::string& sender, const std::string& message, const std::string& channelName) {}
};

class ChatConnection {
 public:
  virtual ~ChatConnection() = default;
  virtual void SetListener(ChatListener* listener) = 0;
  virtual void Connect(const std::string& userId, const std::string& token, const std::string& appVersion) = 0;
  virtual void Subscribe(const std::string& channel) = 0;
  /// Sets the own status (2 = online).
  virtual void SetOnlineStatus(int status) = 0;
  /// Registers (or forgets) the ids whose status this client is told about.
  virtual void AddFriends(const std::vector<std::string>& ids) = 0;
  virtual void RemoveFriends(const std::vector<std::string>& ids) = 0;
  virtual void SendPrivateMessage(const std::string& target, const std::string& message) = 0;
  virtual void Disconnect() = 0;
  virtual bool IsConnected() const = 0;
  virtual void Service() = 0;
};

}  // namespace services::net
