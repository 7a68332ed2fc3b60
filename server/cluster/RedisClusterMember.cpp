#include "server/cluster/RedisClusterMember.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cstdlib>
#include <string_view>

namespace ludo::server {

std::unique_ptr<ClusterMember> RedisClusterMember::Join(const ClusterJoin& join, const TokenSigner& signer,
                                                        Scheduler& scheduler, std::string& error) {
  auto redis = RedisAddress::Parse(join.cluster);
  if (!redis) {
    error = redis.error().message;
    return nullptr;
  }
  if (!join.redisPasswordFile.empty())
    if (auto read = redis->ReadPasswordFile(join.redisPasswordFile); !read) {
      error = read.error().message;
      return nullptr;
    }
  ClusterSettings cs;
  cs.redis = *redis;
  cs.nodeId = join.nodeId;
  auto address = NodeAddress(join.publicUrl, join.bind, join.port);
  if (!address) {
    error = address.error().message;
    return nullptr;
  }
  cs.address = *address;
  cs.heartbeat = join.heartbeat;
  cs.expiry = join.expiry;
  cs.reservation = join.reservation;
  return std::make_unique<RedisClusterMember>(std::move(cs), signer, scheduler);
}

namespace {

namespace json = boost::json;

/// The bus message of a reset: {"k":"sessionsEnded","account":...,"cutoff":...}; the chat relay's
/// messages have other kinds.
constexpr std::string_view kSessionsEnded = R"({"k":"sessionsEnded")";

}  // namespace

RedisClusterMember::RedisClusterMember(ClusterSettings settings, const TokenSigner& signer, Scheduler& scheduler)
    : node_(std::move(settings), signer, scheduler), relay_(node_) {
  // The relay took the bus; resets are taken out before the chat's messages reach it.
  node_.OnBusMessage([this](const std::string& payload) {
    if (payload.rfind(kSessionsEnded, 0) != 0) return relay_.OnBus(payload);
    boost::system::error_code ec;
    json::value v = json::parse(payload, ec);
    if (ec || !v.is_object()) return;
    const json::value* account = v.as_object().if_contains("account");
    const json::value* cutoff = v.as_object().if_contains("cutoff");
    if (account == nullptr || !account->is_string() || account->as_string().empty() || cutoff == nullptr ||
        !cutoff->is_int64())
      return;
    if (sessionsEnded_) sessionsEnded_(std::string(account->as_string()), cutoff->as_int64());
  });
}

protocol::Result<protocol::Done> RedisClusterMember::AnnounceSessionsEnded(const std::string& account,
                                                                           std::int64_t cutoffMs) {
  return node_.Broadcast(
      json::serialize(json::object{{"k", "sessionsEnded"}, {"account", account}, {"cutoff", cutoffMs}}));
}

std::optional<bool> RedisClusterMember::NodeGone(const std::string& node) {
  auto r = node_.redis().Run({"EXISTS", ClusterLease::LeaseKey(node)});
  if (!r) return std::nullopt;
  return r->integer == 0;
}

std::optional<std::int64_t> RedisClusterMember::LastEpoch(const std::string& node) {
  auto seen = node_.redis().Run({"GET", ClusterLease::EpochKey(node)});
  if (!seen) return std::nullopt;
  if (seen->IsNil()) return std::int64_t{0};
  return std::int64_t{std::atoll(seen->text.c_str())};
}

bool RedisClusterMember::DrainAsked() {
  auto r = node_.redis().Run({"EXISTS", std::string(kClusterPrefix) + "drain:" + node_.settings().nodeId});
  return r && r->integer == 1;
}

protocol::Result<protocol::Done> RedisClusterMember::AskToDrain(RedisClient& redis, const std::string& node) {
  const std::string prefix(kClusterPrefix);
  auto live = redis.Run({"EXISTS", prefix + "node:" + node});
  if (!live) return live.error();
  if (live->integer != 1)
    return protocol::MakeError(protocol::ErrorCode::NotFound,
                               "no live node " + node + " in this cluster (its heartbeat key is gone)");
  auto r = redis.Run({"SET", prefix + "drain:" + node, "1", "EX", "86400"});
  if (!r) return r.error();
  return protocol::Done{};
}

}  // namespace ludo::server
