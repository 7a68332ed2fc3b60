#include "server/cluster/ClusterNode.h"

#include <optional>

#include "server/core/Log.h"

namespace ludo::server {

using protocol::Done;
using protocol::Result;

ClusterNode::ClusterNode(ClusterSettings settings, const TokenSigner& signer, Scheduler& scheduler)
    : settings_(std::move(settings)),
      scheduler_(scheduler),
      redis_(settings_.redis, settings_.timeout),
      directory_(redis_, settings_, signer),
      lease_(redis_, settings_, scheduler) {}

ClusterNode::~ClusterNode() { Stop(); }

std::string ClusterNode::BusChannel() const { return std::string(kClusterPrefix) + "bus"; }

Result<Done> ClusterNode::Start() {
  if (auto connected = redis_.Reconnect(); !connected) return connected.error();
  if (auto taken = lease_.Take(); !taken) return taken.error();
  if (leaseChanged_) leaseChanged_(lease_.epoch());
  if (auto joined = directory_.Join(); !joined) return joined.error();
  // Bus messages carry the sender's node id first, so a node skips its own.
  const std::string self = settings_.nodeId + "\n";
  subscriber_ = std::make_unique<RedisSubscriber>(
      settings_.redis, std::vector<std::string>{BusChannel()},
      [this, self](const std::string&, const std::string& payload) {
        if (payload.rfind(self, 0) == 0 || !bus_) return;
        auto cut = payload.find('\n');
        if (cut != std::string::npos) bus_(payload.substr(cut + 1));
      },
      settings_.timeout);
  subscriber_->Start();
  std::lock_guard lock(beatMutex_);
  Schedule();
  LogInfo("cluster: node " + settings_.nodeId + " at " + settings_.address + " joined " + settings_.redis.ToString());
  return Done{};
}

// Call with beatMutex_ held. The callback takes the lock only after Beat has released it, as the
// mutex is not recursive.
void ClusterNode::Schedule() {
  timer_ = scheduler_.After(settings_.heartbeat, [this] {
    Beat();
    std::lock_guard lock(beatMutex_);
    if (!stopped_) Schedule();
  });
}

void ClusterNode::Beat() {
  std::lock_guard lock(beatMutex_);
  if (stopped_) return;
  std::optional<protocol::Error> down;
  if (!redis_.connected())
    if (auto back = redis_.Reconnect(); !back) down = back.error();
  // The lease first: a node that lost it stops its tables; one without it takes a new epoch.
  if (lease_.held() && lease_.Renew() == ClusterLease::Renewal::Lost && leaseChanged_) leaseChanged_(0);
  if (!lease_.held() && !down) {
    if (auto taken = lease_.Take(); taken && leaseChanged_) leaseChanged_(*taken);
  }
  if (down) {
    if (!wasDown_) LogWarning("cluster: " + down->message);
    wasDown_ = true;
    return;
  }
  if (auto beat = directory_.Beat(); !beat) {
    if (!wasDown_) LogWarning("cluster: heartbeat not written: " + beat.error().message);
    wasDown_ = true;
    return;
  }
  if (wasDown_) LogInfo("cluster: Redis is back; this node's entries are written again");
  wasDown_ = false;
  if (refresh_) refresh_();
}

void ClusterNode::Stop() {
  {
    std::lock_guard lock(beatMutex_);
    if (stopped_) return;
    stopped_ = true;
    if (timer_ != 0) scheduler_.Cancel(timer_);
  }
  if (subscriber_) subscriber_->Stop();
  if (redis_.connected()) {
    directory_.Leave();
    if (lease_.held()) redis_.Run({"DEL", ClusterLease::LeaseKey(settings_.nodeId)});
  }
}

Result<Done> ClusterNode::Broadcast(const std::string& payload) {
  auto r = redis_.Run({"PUBLISH", BusChannel(), settings_.nodeId + "\n" + payload});
  if (!r) return r.error();
  return Done{};
}

}  // namespace ludo::server
