#pragma once
// This server's membership of a cluster on Redis: its node (heartbeat, lease, directory, bus) and
// the chat relay on the node's bus, and password resets told to every node on the same bus,
// behind the seam the server sees.
#include <memory>

#include "server/cluster/ClusterChatRelay.h"
#include "server/cluster/ClusterNode.h"
#include "server/directory/ClusterMember.h"

namespace ludo::server {

class RedisClusterMember final : public ClusterMember {
 public:
  /// A ClusterJoiner: the member for join's settings, or nullptr with a message (a malformed
  /// address, an unreadable password file, no address for clients).
  static std::unique_ptr<ClusterMember> Join(const ClusterJoin& join, const TokenSigner& signer, Scheduler& scheduler,
                                             std::string& error);

  RedisClusterMember(ClusterSettings settings, const TokenSigner& signer, Scheduler& scheduler);

  void OnLease(std::function<void(std::int64_t epoch)> changed) override { node_.OnLease(std::move(changed)); }
  void OnHeartbeat(std::function<void()> beat) override { node_.OnHeartbeat(std::move(beat)); }
  protocol::Result<protocol::Done> Start() override { return node_.Start(); }
  void Stop() override { node_.Stop(); }
  void Beat() override { node_.Beat(); }
  RoomDirectory& directory() override { return node_.directory(); }
  ChatRelay& relay() override { return relay_; }
  void SweepDeadNodes() override { relay_.SweepDeadNodes(); }
  std::optional<bool> NodeGone(const std::string& node) override;
  std::optional<std::int64_t> LastEpoch(const std::string& node) override;
  bool DrainAsked() override;
  /// Asks node to drain: the key its heartbeat looks for (kept a day; a new run of the node
  /// deletes it as it joins).
  static protocol::Result<protocol::Done> AskToDrain(RedisClient& redis, const std::string& node);
  protocol::Result<protocol::Done> AnnounceSessionsEnded(const std::string& account, std::int64_t cutoffMs) override;
  void OnSessionsEnded(std::function<void(const std::string& account, std::int64_t cutoffMs)> ended) override {
    sessionsEnded_ = std::move(ended);
  }

 private:
  ClusterNode node_;
  ClusterChatRelay relay_;  ///< after node_: it takes over the node's bus (resets are taken out first)
  std::function<void(const std::string&, std::int64_t)> sessionsEnded_;
};

}  // namespace ludo::server
