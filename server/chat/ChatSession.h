#pragma once
// One chat connection: its state and request handling.
#include <memory>
#include <set>
#include <string>

#include "protocol/ChatMessages.h"
#include "server/net/Connection.h"

namespace ludo::server {

class ChatService;

/// Connection states; everything but auth and ping needs Authenticated.
enum class ChatState { Connected = 0, Authenticated = 1 };

class ChatSession final : public ConnectionHandler {
 public:
  ChatSession(ChatService& service, std::shared_ptr<Connection> connection);
  void OnMessage(std::string_view text) override;
  void OnClosed() override;

  const std::string& userId() const { return userId_; }
  void Send(const protocol::chat::ServerMessage& message);
  void Send(const std::shared_ptr<const std::string>& text) { connection_->Send(text); }

 private:
  friend class ChatService;
  void Handle(const protocol::chat::Auth& m);
  void Handle(const protocol::chat::Subscribe& m);
  void Handle(const protocol::chat::Unsubscribe& m);
  void Handle(const protocol::chat::Publish& m);
  void Handle(const protocol::chat::SetStatus& m);
  void Handle(const protocol::chat::AddFriends& m);
  void Handle(const protocol::chat::RemoveFriends& m);
  void Handle(const protocol::chat::SendPrivate& m);
  void Handle(const protocol::chat::Ping& m);
  void Fail(protocol::ErrorCode code, std::string message, std::string_view op, std::int64_t retryAfterMs = 0);
  /// Hands a checked private message to the target's and the sender's connections.
  void Deliver(const std::string& sender, const std::string& target, const std::string& message);

  ChatService& service_;
  std::shared_ptr<Connection> connection_;
  ChatState state_ = ChatState::Connected;
  std::string userId_;
  std::set<std::string> channels_;
  std::set<std::string> friends_;
  /// Cleared on close, so a database answer that comes back later is dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ludo::server
