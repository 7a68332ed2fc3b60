#pragma once
// The room directory of a cluster in Redis. Keys (all under kClusterPrefix):
//   node:ID          the node's client address; expires unless its heartbeat renews it
//   nodes            set: the nodes that joined and were not yet found gone
//   room:NAME        hash: node, key, members, max, findable, joinable; expires with its node
//   resv:NAME        sorted set: players a seat is reserved for, scored by when the hold ends
//   open:KEY         set: names of rooms made by join-random for that match key (pruned on read)
//   load             hash: node -> rooms it holds (its heartbeat writes it; placements add to it)
//   placed:ID        sorted set: tables listed for node ID by another node, not made there yet
//   refusing         set: nodes that take no new tables (draining)
//   versions         hash: node -> the cluster protocol it speaks
//   kept:USER        hash: node, room, match, seat of a dropped player's kept seat; expires with the hold
// Every seat decision runs as one Lua script, so two nodes can never hand out the same seat.
#include "server/cluster/ClusterSettings.h"
#include "server/cluster/RedisClient.h"
#include "server/core/TokenSigner.h"
#include "server/directory/RoomDirectory.h"

namespace ludo::server {

/// The version of the directory's scripts and the bus a node speaks. 2: join-random's tables are
/// placed over the whole cluster (tables listed for a node before they are made there).
inline constexpr int kClusterProtocolVersion = 2;

class ClusterDirectory final : public RoomDirectory {
 public:
  ClusterDirectory(RedisClient& redis, const ClusterSettings& settings, const TokenSigner& signer);

  protocol::Result<std::optional<RandomPlacement>> PlaceRandom(const std::string& matchKey, const std::string& user,
                                                               const std::string& newName, int maxPlayers,
                                                               const std::string& createRoom, bool mayMake) override;
  protocol::Result<std::optional<PlacedTable>> TakePlaced(const std::string& name) override;
  void Holding(std::size_t rooms, bool takesTables) override;
  protocol::Result<RemoteRoom> FindNamed(const std::string& name, const std::string& user, bool reserve) override;
  protocol::Result<protocol::Done> Claim(const RoomEntry& entry) override;
  protocol::Result<protocol::Done> TakeSeat(const std::string& name, const std::string& user) override;
  void Publish(const std::vector<RoomEntry>& entries) override;
  void Removed(const std::string& name) override;
  std::string MoveToken(const std::string& user) override;
  void SeatKept(const std::string& user, const KeptSeat& seat) override;
  std::optional<KeptSeat> KeptSeatOf(const std::string& user) override;
  void SeatReturned(const std::string& user) override;

  /// Writes this node's heartbeat key.
  protocol::Result<protocol::Done> Beat();
  /// The first heartbeat, and the node's entry in the set of nodes (`nodes`).
  protocol::Result<protocol::Done> Join();
  /// Takes this node's key out of the directory (a clean stop).
  void Leave();

 private:
  protocol::Result<RedisReply> Script(std::string_view body, std::vector<std::string> args);

  RedisClient& redis_;
  const ClusterSettings& settings_;
  const TokenSigner& signer_;
};

}  // namespace ludo::server
