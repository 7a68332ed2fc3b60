#pragma once
// The chat and presence service: authenticated connections, public channels, own status,
// status updates to registered friends, and private messages. One mutex guards the shared maps
// (connections may live on several network threads); the one database question (is this id a
// friend?) runs on a worker and comes back.
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "server/core/ServerContext.h"
#include "server/identity/IdentityProvider.h"
#include "server/net/Connection.h"

namespace ludo::server {

class ChatSession;

class ChatService final : public WsService {
 public:
  ChatService(ServerContext& context, const IdentityProvider& identities, TaskRunner& tasks,
              std::int64_t idleTimeoutMs);
  std::unique_ptr<ConnectionHandler> OnOpen(std::shared_ptr<Connection> connection) override;

 private:
  friend class ChatSession;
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
  void SendStatusTo(ChatSession* watcher, const std::string& user);

  std::mutex mutex_;  ///< guards every map below and each session's sets
  ServerContext& context_;
  const IdentityProvider& identities_;
  TaskRunner& tasks_;
  std::int64_t idleTimeoutMs_;
  std::map<std::string, std::set<ChatSession*>> sessionsByUser_;
  std::map<std::string, Presence> presence_;
  std::map<std::string, std::set<ChatSession*>> watchers_;  ///< watched user -> sessions that registered them
  std::map<std::string, std::set<ChatSession*>> channels_;
};

}  // namespace ludo::server
