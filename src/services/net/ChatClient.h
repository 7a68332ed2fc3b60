#pragma once
#include <memory>

#include "services/net/ChatConnection.h"
#include "services/net/NetIo.h"

namespace services::net {

/// Where the chat client's connection is.
enum class ChatLinkState {
  Closed = 0,      ///< no connection, none due
  Connecting = 1,  ///< a connection is opening or open, the service has not accepted it yet
  Connected = 2,   ///< accepted: subscriptions, status and messages go out
  Retrying = 3,    ///< the link was lost: a new connection goes out after a pause
};

/// The chat client over the service's WebSocket protocol.
class ChatClient : public ChatConnection {
 public:
  /// `io` is the transport; by default real sockets (tests give an in-memory one).
  explicit ChatClient(ServerAddress address, std::unique_ptr<NetIo> io = nullptr);
  ~ChatClient() override;
  void SetListener(ChatListener* l) override { listener = l; }
  void Connect(const std::string& userId, const std::string& token, const std::string& appVersion) override;
  void Subscribe(const std::string& channel) override;
  void SetOnlineStatus(int status) override;
  void AddFriends(const std::vector<std::string>& ids) override;
  void RemoveFriends(const std::vector<std::string>& ids) override;
  void SendPrivateMessage(const std::string& target, const std::string& message) override;
  void Disconnect() override;
  bool IsConnected() const override { return state == ChatLinkState::Connected; }
  ChatLinkState State() const { return state; }
  void Service() override { io->Service(); }
  /// Handles one text from the service.
  void HandleText(const std::string& text);

 private:
  void Closed(const std::string& cause);
  void Open();
  /// Sends a request when the service has accepted the connection (dropped otherwise).
  void SendIfConnected(const std::string& text);
  /// A connection lost with its link (not closed by either side) is opened again after a pause
  /// that doubles from 1 s up to 16 s, until one is accepted.
  static constexpr int kFirstRetryMs = 1000;
  static constexpr int kLongestRetryMs = 16000;
  ServerAddress address;
  std::string userId;
  std::string token;  ///< kept to connect again after a lost link (a secret: never logged)
  std::string appVersion;
  int retryMs = kFirstRetryMs;
  std::unique_ptr<NetIo> io;
  std::shared_ptr<WsChannel> channel;
  ChatListener* listener = nullptr;
  ChatLinkState state = ChatLinkState::Closed;
  uint64_t generation = 0;  ///< the current connection's (or due retry's): callbacks of others are not its
};

}  // namespace services::net
