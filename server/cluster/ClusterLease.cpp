#include "server/cluster/ClusterLease.h"

#include "server/cluster/ClusterDirectory.h"
#include "server/core/Log.h"

namespace ludo::server {

using protocol::Result;

namespace {
// KEYS: the lease. ARGV: this run's epoch, expiry ms. 1 renewed, 0 gone or another run's.
constexpr std::string_view kRenew = R"lua(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then return 0 end
redis.call('PEXPIRE', KEYS[1], ARGV[2])
return 1
)lua";
}  // namespace

std::string ClusterLease::LeaseKey(const std::string& node) { return std::string(kClusterPrefix) + "lease:" + node; }
std::string ClusterLease::EpochKey(const std::string& node) { return std::string(kClusterPrefix) + "epoch:" + node; }

Result<std::int64_t> ClusterLease::Take() {
  auto next = redis_.Run({"INCR", EpochKey(settings_.nodeId)});
  if (!next) return next.error();
  std::int64_t epoch = next->integer;
  if (epoch <= lastEpoch_) {
    // The counter went back (Redis lost its data): never hand out an epoch this run had already.
    epoch = lastEpoch_ + 1;
    if (auto set = redis_.Run({"SET", EpochKey(settings_.nodeId), std::to_string(epoch)}); !set) return set.error();
  }
  auto set = redis_.Run(
      {"SET", LeaseKey(settings_.nodeId), std::to_string(epoch), "PX", std::to_string(settings_.expiry.count())});
  if (!set) return set.error();
  epoch_ = epoch;
  lastEpoch_ = epoch;
  renewedAt_ = clock_.Now();
  LogInfo("cluster: node " + settings_.nodeId + " holds its lease with epoch " + std::to_string(epoch));
  return epoch;
}

ClusterLease::Renewal ClusterLease::Renew() {
  if (epoch_ == 0) return Renewal::Lost;
  auto r = redis_.Run({"EVAL", std::string(kRenew), "1", LeaseKey(settings_.nodeId), std::to_string(epoch_),
                       std::to_string(settings_.expiry.count())});
  if (r && r->integer == 1) {
    renewedAt_ = clock_.Now();
    return Renewal::Held;
  }
  const bool gone = r.ok();
  if (!gone && clock_.Now() - renewedAt_ < settings_.expiry) return Renewal::Unsure;
  LogWarning("cluster: node " + settings_.nodeId + " lost its lease (epoch " + std::to_string(epoch_) + "): " +
             (gone ? std::string("its key is gone or taken")
                   : "no renewal worked for " + std::to_string(settings_.expiry.count()) + " ms"));
  epoch_ = 0;
  return Renewal::Lost;
}

}  // namespace ludo::server
