#pragma once
// The chat and presence service: authenticated connections, public channels, own status,
// status updates to registered friends, and private messages. One mutex guards the shared maps
// (connections may live on several network threads); the one database question (is this id a
// friend?) runs on a worker and comes back.
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "protocol/ChatMessages.h"
#include "server/chat/FriendshipCache.h"
#include "server/context/ServerContext.h"
#include "server/directory/ChatRelay.h"
#include "server/identity/IdentityProvider.h"
#include "server/chat/InvitationPolicy.h"
#include "server/net/Connection.h"
#include "server/net/RateLimiter.h"

namespace ludo::server {

class ChatSession;

/// The bounds of one player's use of chat.
struct ChatLimits {
  Rate privatePerSender{3, 10};  ///< private messages one account sends (a person types a few a second at most)
  Rate privatePerPair{1, 5};     ///< of them to one target
  int socketsPerAccount = 4;     ///< open chat connections of one account (a few devices)
  std::size_t friendshipCacheSize = 100000;
  Millis friendshipTtl{60000};  ///< a cached friendship answer is asked again after this
  ClockFn clock;                ///< empty: the steady clock
};

class ChatService final : public WsService, public ChatRelay::Listener {
 public:
  ChatService(ServerContext& context, const IdentityProvider& identities, TaskRunner& tasks, std::int64_t idleTimeoutMs,
              ChatLimits limits = {});
  ~ChatService() override;
  std::unique_ptr<ConnectionHandler> OnOpen(std::shared_ptr<Connection> connection) override;
  /// Takes part in a cluster: statuses and private messages reach the other nodes' connections.
  /// The relay must outlive this service.
  void UseRelay(ChatRelay& relay);
  /// Where invitations learn the terms of the room they name (none are delivered without it).
  void UseRooms(InvitationPolicy::RoomTerms rooms) { rooms_ = std::move(rooms); }
  /// Writes this node's statuses to the relay again (the cluster's heartbeat calls it).
  void RefreshPresence();
  /// a added or removed b as a friend: the cached answer for the two is forgotten.
  void FriendsChanged(const std::string& a, const std::string& b);
  /// A password reset of the account: its open chat connections are closed ("SignedOut").
  void EndSessionsOf(const std::string& account);
  // ChatRelay::Listener
  void OnRelayedStatus(const RelayedStatus& status) override;
  void OnRelayedPrivate(const std::string& sender, const std::string& target, const std::string& message) override;

 private:
  friend class ChatSession;
  static ChatLimits WithClock(ChatLimits limits);
  /// A user's last status; Offline when none of their connections is open.
  struct Presence {
    int status = 0;
    std::string message;
    bool gotMessage = false;
  };
  void Online(ChatSession* session);
  void Offline(ChatSession* session);
  void SetStatus(const std::string& user, int status, const std::string* message);
  void NotifyWatchers(const std::string& user);
  /// Sends u to this node's connections that watch u.user.
  void SendToWatchers(const protocol::chat::StatusUpdate& u);
  /// The relay's view of a user who has no status on this node (an offline one otherwise).
  protocol::chat::StatusUpdate StatusFromElsewhere(const std::string& user);
  /// True when the user has a connection on this node or, in a cluster, on another;
  /// ServiceUnavailable when the other nodes cannot be asked.
  protocol::Result<bool> IsOnline(const std::string& user);
  void SendStatusTo(ChatSession* watcher, const std::string& user);

  std::mutex mutex_;  ///< guards every map below and each session's sets
  ServerContext& context_;
  const IdentityProvider& identities_;
  TaskRunner& tasks_;
  std::int64_t idleTimeoutMs_;
  ChatRelay* relay_ = nullptr;
  InvitationPolicy::RoomTerms rooms_;
  std::map<std::string, std::set<ChatSession*>> sessionsByUser_;
  std::map<std::string, Presence> presence_;
  std::map<std::string, std::set<ChatSession*>> watchers_;  ///< watched user -> sessions that registered them
  std::map<std::string, std::set<ChatSession*>> channels_;
  ChatLimits limits_;
  KeyedRateLimiter privateBySender_;
  KeyedRateLimiter privateByPair_;
  FriendshipCache friendships_;  ///< guarded by mutex_
};

}  // namespace ludo::server
