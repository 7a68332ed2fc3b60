#pragma once
#include "services/net/ChatConnection.h"

namespace accounts {

/// The chat connection's start: once connected, subscribe to the public invitations channel and
/// show this player online to their friends.
class ChatPresence : public services::net::ChatListener {
 public:
  static constexpr const char* kInvitationsChannel = "invitationsChannel";
  static constexpr int kOnline = 2;
  explicit ChatPresence(services::net::ChatConnection& chat) : chat(chat) { chat.SetListener(this); }
  ~ChatPresence() override { chat.SetListener(nullptr); }
  void OnConnected() override;
  void OnDisconnected(const std::string& cause) override;

 private:
  services::net::ChatConnection& chat;
};

}  // namespace accounts
