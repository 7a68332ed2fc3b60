#pragma once
#include <functional>
#include <string>
#include <vector>

#include "protocol/ChatMessages.h"
#include "services/net/ChatConnection.h"

namespace accounts {

/// The chat connection's start: once connected, subscribe to the public invitations channel and
/// show this player online to their friends.
class ChatPresence : public services::net::ChatListener {
 public:
  static constexpr std::string_view kInvitationsChannel = ludo::protocol::chat::kInvitationsChannel;
  static constexpr int kOnline = 2;
  explicit ChatPresence(services::net::ChatConnection& chat) : chat(chat) { chat.SetListener(this); }
  ~ChatPresence() override { chat.SetListener(nullptr); }
  void OnConnected() override;
  void OnSubscribed(const std::string& channel) override;
  void OnDisconnected(const std::string& cause) override;
  /// Keeps the latest status of each friend and shows it on the friends screen when it is open.
  void OnStatusUpdate(const std::string& user, int status, bool gotMessage, const std::string& message) override;
  void OnPrivateMessage(const std::string& sender, const std::string& message,
                        const std::string& channelName) override {
    if (onPrivateMessage) onPrivateMessage(sender, message, channelName);
  }
  void SendPrivateMessage(const std::string& target, const std::string& message) {
    chat.SendPrivateMessage(target, message);
  }
  /// Replaces the ids registered for their status (the friends screen's list).
  void RegisterFriends(const std::vector<std::string>& ids);
  /// Called with (id, status) after every status update (the friends screen, while it is open).
  std::function<void(int status, const std::string& id)> onStatus;
  /// Called with every private message (the session manager's invitations).
  std::function<void(const std::string& sender, const std::string& message, const std::string& channel)>
      onPrivateMessage;

 private:
  services::net::ChatConnection& chat;
  bool connectedBefore = false;
};

}  // namespace accounts
