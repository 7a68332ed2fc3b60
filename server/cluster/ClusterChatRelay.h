#pragma once
// The chat's reach across the nodes of a cluster, on Redis: each node lists the statuses of its
// users in presence:USER (a hash of node -> status; a dead node's field is skipped as its
// heartbeat is gone; the nodes' set and each node's users, nodeusers:ID, let the others take a
// dead node's users offline), and status changes and private messages travel on the cluster's bus.
#include <mutex>

#include "server/cluster/ClusterNode.h"
#include "server/directory/ChatRelay.h"

namespace ludo::server {

class ClusterChatRelay final : public ChatRelay {
 public:
  /// Takes over the node's bus messages.
  explicit ClusterChatRelay(ClusterNode& node);

  void Listen(Listener* listener) override;
  void StatusHere(const RelayedStatus& status, bool announce) override;
  protocol::Result<std::optional<RelayedStatus>> StatusElsewhere(const std::string& user) override;
  protocol::Result<protocol::Done> Private(const std::string& sender, const std::string& target,
                                           const std::string& message) override;
  void Refresh(const std::vector<RelayedStatus>& here) override;

  /// One message of another node (public for tests that feed it).
  void OnBus(const std::string& payload);
  /// Takes the users of nodes whose heartbeat is gone offline, on every node (the heartbeat calls
  /// it; of all nodes that notice a death, one does the work).
  void SweepDeadNodes();

 private:
  void Announce(const RelayedStatus& status);
  std::string UsersKey(const std::string& node) const;

  ClusterNode& node_;
  std::mutex mutex_;  ///< guards listener_
  Listener* listener_ = nullptr;
  bool listed_ = false;  ///< this node has been in the nodes' set (heartbeat thread only)
};

}  // namespace ludo::server
