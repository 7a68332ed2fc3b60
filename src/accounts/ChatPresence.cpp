#include "accounts/ChatPresence.h"

#include "engine/Log.h"

namespace accounts {

void ChatPresence::OnConnected() {
  engine::Log::Info("Chat connected");
  chat.Subscribe(kInvitationsChannel);
  chat.SetOnlineStatus(kOnline);
}

void ChatPresence::OnDisconnected(const std::string& cause) { engine::Log::Info("Chat disconnected: " + cause); }

}  // namespace accounts
