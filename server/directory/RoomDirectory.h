#pragma once
// Where the rooms of every node of a cluster are found. The realtime service asks it when a room
// is not on this node and tells it about this node's rooms; a single server runs without one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Result.h"

namespace ludo::server {

/// A room held by another node: the node's id and its own address ("HOST:PORT").
struct RemoteRoom {
  std::string name;
  std::string address;
  std::string node;
  /// A private room's stake as its node published it (-1: not a private room, or not told).
  std::int64_t stake = -1;
  int members = 0;  ///< seats taken there, as last published
  int maxPlayers = 0;
  bool joinable = true;  ///< open, as last published
};

/// Where join-random seats a player: a table with a seat left anywhere in the cluster (the seat is
/// held for the player), or a new table the directory listed for the node holding the fewest rooms.
struct RandomPlacement {
  RemoteRoom room;
  bool here = false;  ///< the table is (or is to be made) on this node
  bool made = false;  ///< a new table: no one sits there yet
};

/// A table the directory listed for this node on another node's behalf, not made here yet.
struct PlacedTable {
  std::string createRoom;  ///< the encoded createRoom request with its options
  std::string matchKey;
};

/// What the directory lists of one of this node's rooms.
struct RoomEntry {
  std::string name;
  std::string matchKey;  ///< join-random's filter the room was made for; empty: never found by it
  int members = 0;       ///< seats taken on this node (active and kept ones)
  int maxPlayers = 0;
  bool findable = false;    ///< open, visible and made by join-random
  bool joinable = false;    ///< open: may be joined by name
  std::int64_t stake = -1;  ///< a private room's stake (what a code's lookup shows); -1 for others
};

/// A dropped player's seat that a node keeps for the player's return.
struct KeptSeat {
  std::string room;
  std::string matchId;
  int seat = 0;
  std::int64_t graceMs = 0;  ///< how long it is still kept
};

class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;
  /// Join-random's table for matchKey in one step: the fullest table with a seat left on any node
  /// that takes tables (this one too), the seat held for user; with none and mayMake, a new table
  /// named newName for the node holding the fewest rooms, its options the encoded createRoom. None
  /// when there is no table and none may be made here; ServiceUnavailable when unreachable.
  virtual protocol::Result<std::optional<RandomPlacement>> PlaceRandom(const std::string& matchKey,
                                                                       const std::string& user,
                                                                       const std::string& newName, int maxPlayers,
                                                                       const std::string& createRoom, bool mayMake) = 0;
  /// Takes over a table listed for this node by another node (PlaceRandom): its options; none when
  /// the name is no such table.
  virtual protocol::Result<std::optional<PlacedTable>> TakePlaced(const std::string& name) = 0;
  /// How many rooms this node holds, and whether it takes new tables: the load new tables follow.
  virtual void Holding(std::size_t rooms, bool takesTables) = 0;
  /// The node of a named room that this node does not hold; with reserve, user's seat in it is
  /// reserved first. RoomNotFound, RoomFull, RoomClosed or ServiceUnavailable otherwise.
  virtual protocol::Result<RemoteRoom> FindNamed(const std::string& name, const std::string& user, bool reserve) = 0;
  /// Lists a new room of this node; RoomNameTaken when another node holds the name.
  virtual protocol::Result<protocol::Done> Claim(const RoomEntry& entry) = 0;
  /// A seat of this node's room for user: the user's reservation, or a free seat counting the other
  /// nodes' reservations. RoomFull when none is left; ServiceUnavailable when unreachable.
  virtual protocol::Result<protocol::Done> TakeSeat(const std::string& name, const std::string& user) = 0;
  /// Writes the entries of this node's rooms as they are now. An entry not written again within
  /// the node's expiry leaves the directory by itself.
  virtual void Publish(const std::vector<RoomEntry>& entries) = 0;
  /// This node's room is gone.
  virtual void Removed(const std::string& name) = 0;
  /// This node keeps user's seat for graceMs: a node the player signs in to meanwhile tells it.
  virtual void SeatKept(const std::string& user, const KeptSeat& seat) = 0;
  /// A seat another node keeps for user, with the time left; none when there is none or the
  /// directory cannot be asked.
  virtual std::optional<KeptSeat> KeptSeatOf(const std::string& user) = 0;
  /// User is back at a table of this node: no seat is kept for it any more.
  virtual void SeatReturned(const std::string& user) = 0;
  /// A short-lived token with which user's client authenticates on the room's node.
  virtual std::string MoveToken(const std::string& user) = 0;
};

}  // namespace ludo::server
