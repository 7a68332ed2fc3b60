#include "server/cluster/ClusterDirectory.h"

#include <charconv>

#include "server/core/Log.h"

namespace ludo::server {

using protocol::Done;
using protocol::ErrorCode;
using protocol::MakeError;
using protocol::Result;

namespace {

// Shared by the scripts: ARGV[1] is the key prefix.
constexpr std::string_view kPrelude = R"lua(
local p = ARGV[1]
local function now()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function prune(name, t)
  redis.call('ZREMRANGEBYSCORE', p .. 'resv:' .. name, '-inf', t)
end
local function free(name, maxp, members)
  return tonumber(maxp) - tonumber(members) - redis.call('ZCARD', p .. 'resv:' .. name)
end
local function hold(name, user, t, ms)
  local rs = p .. 'resv:' .. name
  redis.call('ZADD', rs, t + ms, user)
  redis.call('PEXPIRE', rs, ms)
end
)lua";

// ARGV: prefix, match key, user, this node, reservation ms, new name, max players, encoded
// createRoom, expiry ms, "1" if a table may be made. Returns {name, node, address, "1" if new} or nil.
// Seats and holds are counted in the same step that takes one, so concurrent joiners fill the
// fullest table anywhere before a new one is listed, and a new one goes to the least loaded node.
constexpr std::string_view kPlaceRandom = R"lua(
local idx = p .. 'open:' .. ARGV[2]
local t = now()
local resv = tonumber(ARGV[5])
local live = {}
local function usable(node)
  local v = live[node]
  if v == nil then
    v = false
    if redis.call('SISMEMBER', p .. 'refusing', node) == 0 then
      v = redis.call('GET', p .. 'node:' .. node) or false
    end
    live[node] = v
  end
  return v
end
local best, bestNode, bestTaken = nil, nil, -1
for _, name in ipairs(redis.call('SMEMBERS', idx)) do
  local r = redis.call('HMGET', p .. 'room:' .. name, 'node', 'members', 'max', 'findable')
  if not r[1] then
    redis.call('SREM', idx, name)
  elseif r[4] == '1' and usable(r[1]) then
    prune(name, t)
    if redis.call('ZSCORE', p .. 'resv:' .. name, ARGV[3]) then return {name, r[1], live[r[1]], '0'} end
    local f = free(name, r[3], r[2])
    local taken = tonumber(r[3]) - f
    if f > 0 and taken > bestTaken then best, bestNode, bestTaken = name, r[1], taken end
  end
end
if best then
  hold(best, ARGV[3], t, resv)
  return {best, bestNode, live[bestNode], '0'}
end
if ARGV[10] ~= '1' then return false end
local target, least = nil, nil
local function consider(node)
  if not usable(node) then return end
  local pending = p .. 'placed:' .. node
  redis.call('ZREMRANGEBYSCORE', pending, '-inf', t)
  local load = tonumber(redis.call('HGET', p .. 'load', node) or '0') + redis.call('ZCARD', pending)
  if least == nil or load < least then target, least = node, load end
end
consider(ARGV[4])
for _, node in ipairs(redis.call('SMEMBERS', p .. 'nodes')) do
  if node ~= ARGV[4] then consider(node) end
end
local rk = p .. 'room:' .. ARGV[6]
if not target or redis.call('EXISTS', rk) == 1 then return false end
redis.call('HSET', rk, 'node', target, 'key', ARGV[2], 'members', '0', 'max', ARGV[7], 'findable', '1',
           'joinable', '1')
if target == ARGV[4] then
  redis.call('HINCRBY', p .. 'load', target, 1)
  redis.call('PEXPIRE', rk, ARGV[9])
else
  -- Kept until the first player arrives there, who may take longer than one heartbeat.
  redis.call('HSET', rk, 'placed', ARGV[8])
  redis.call('PEXPIRE', rk, math.max(resv, tonumber(ARGV[9])))
  local pending = p .. 'placed:' .. target
  redis.call('ZADD', pending, t + resv, ARGV[6])
  redis.call('PEXPIRE', pending, resv)
end
redis.call('SADD', idx, ARGV[6])
redis.call('PEXPIRE', idx, math.max(resv, tonumber(ARGV[9])))
hold(ARGV[6], ARGV[3], t, resv)
return {ARGV[6], target, live[target], '1'}
)lua";

// ARGV: prefix, name, this node. {createRoom, key} of a table listed here by another node, or nil.
constexpr std::string_view kTakePlaced = R"lua(
local rk = p .. 'room:' .. ARGV[2]
local r = redis.call('HMGET', rk, 'node', 'placed', 'key')
if r[1] ~= ARGV[3] or not r[2] then return false end
redis.call('HDEL', rk, 'placed')
redis.call('ZREM', p .. 'placed:' .. ARGV[3], ARGV[2])
redis.call('HINCRBY', p .. 'load', ARGV[3], 1)
return {r[2], r[3] or ''}
)lua";

// ARGV: prefix, name, user, this node, reservation ms, "1" to reserve. Returns {verdict, address}.
constexpr std::string_view kFindNamed = R"lua(
local r = redis.call('HMGET', p .. 'room:' .. ARGV[2], 'node', 'members', 'max', 'joinable', 'stake')
if not r[1] or r[1] == ARGV[4] then return {'none'} end
local addr = redis.call('GET', p .. 'node:' .. r[1])
if not addr then return {'none'} end
if ARGV[6] == '1' then
  local t = now()
  prune(ARGV[2], t)
  if not redis.call('ZSCORE', p .. 'resv:' .. ARGV[2], ARGV[3]) then
    if r[4] ~= '1' then return {'closed'} end
    if free(ARGV[2], r[3], r[2]) <= 0 then return {'full'} end
  end
  hold(ARGV[2], ARGV[3], t, tonumber(ARGV[5]))
end
return {'ok', addr, r[1], r[5] or '-1', r[2] or '0', r[3] or '0', r[4] or '1'}
)lua";

// ARGV: prefix, name, this node, expiry ms, key, members, max, findable, joinable, stake. 1 claimed, 0 taken.
constexpr std::string_view kClaim = R"lua(
local rk = p .. 'room:' .. ARGV[2]
local owner = redis.call('HGET', rk, 'node')
if owner and owner ~= ARGV[3] and redis.call('EXISTS', p .. 'node:' .. owner) == 1 then return 0 end
redis.call('DEL', rk, p .. 'resv:' .. ARGV[2])
redis.call('HINCRBY', p .. 'load', ARGV[3], 1)
redis.call('HSET', rk, 'node', ARGV[3], 'key', ARGV[5], 'members', ARGV[6], 'max', ARGV[7],
           'findable', ARGV[8], 'joinable', ARGV[9], 'stake', ARGV[10])
redis.call('PEXPIRE', rk, ARGV[4])
if ARGV[8] == '1' and ARGV[5] ~= '' then
  redis.call('SADD', p .. 'open:' .. ARGV[5], ARGV[2])
  redis.call('PEXPIRE', p .. 'open:' .. ARGV[5], ARGV[4])
end
return 1
)lua";

// ARGV: prefix, name, user. 1: the seat is the user's; 0: none is left.
constexpr std::string_view kTakeSeat = R"lua(
local rk = p .. 'room:' .. ARGV[2]
local r = redis.call('HMGET', rk, 'members', 'max')
if not r[1] then return 1 end
prune(ARGV[2], now())
if redis.call('ZREM', p .. 'resv:' .. ARGV[2], ARGV[3]) == 1 or free(ARGV[2], r[2], r[1]) > 0 then
  redis.call('HINCRBY', rk, 'members', 1)
  return 1
end
return 0
)lua";

// ARGV: prefix, name, this node.
constexpr std::string_view kRemove = R"lua(
local rk = p .. 'room:' .. ARGV[2]
local r = redis.call('HMGET', rk, 'node', 'key')
if r[1] ~= ARGV[3] then return 0 end
if r[2] and r[2] ~= '' then redis.call('SREM', p .. 'open:' .. r[2], ARGV[2]) end
redis.call('DEL', rk, p .. 'resv:' .. ARGV[2])
if tonumber(redis.call('HINCRBY', p .. 'load', ARGV[3], -1)) < 0 then redis.call('HSET', p .. 'load', ARGV[3], 0) end
return 1
)lua";

// ARGV: prefix, user, this node. {room, match, seat, ms left} of a seat another live node keeps.
constexpr std::string_view kKeptSeat = R"lua(
local k = p .. 'kept:' .. ARGV[2]
local r = redis.call('HMGET', k, 'node', 'room', 'match', 'seat')
if not r[1] or r[1] == ARGV[3] or redis.call('EXISTS', p .. 'node:' .. r[1]) == 0 then return false end
return {r[2], r[3], r[4], tostring(redis.call('PTTL', k))}
)lua";

// ARGV: prefix, this node, its cluster protocol. {node, version} of a live node that speaks
// another one (a node that wrote none speaks 1), or nil: then this node's version is written.
constexpr std::string_view kCheckVersions = R"lua(
for _, node in ipairs(redis.call('SMEMBERS', p .. 'nodes')) do
  if node ~= ARGV[2] and redis.call('EXISTS', p .. 'node:' .. node) == 1 then
    local v = redis.call('HGET', p .. 'versions', node) or '1'
    if v ~= ARGV[3] then return {node, v} end
  end
end
redis.call('HSET', p .. 'versions', ARGV[2], ARGV[3])
return false
)lua";

// The scripts compare these fields with the string '1', so a bool has to be stored in exactly this
// form.
std::string Flag(bool b) { return b ? "1" : "0"; }

}  // namespace

// Keeps references only: the client, the settings and the signer must all outlive the directory.
ClusterDirectory::ClusterDirectory(RedisClient& redis, const ClusterSettings& settings, const TokenSigner& signer)
    : redis_(redis), settings_(settings), signer_(signer) {}

// Runs prelude and body as one EVAL with zero KEYS, so everything arrives in ARGV. The prefix
// takes ARGV[1], which makes args[0] the body's ARGV[2]; a changed argument order has to be
// changed in the script too.
Result<RedisReply> ClusterDirectory::Script(std::string_view body, std::vector<std::string> args) {
  RedisCommand command{"EVAL", std::string(kPrelude) + std::string(body), "0", std::string(kClusterPrefix)};
  for (auto& a : args) command.push_back(std::move(a));
  return redis_.Run(command);
}

Result<std::optional<RandomPlacement>> ClusterDirectory::PlaceRandom(const std::string& matchKey,
                                                                     const std::string& user,
                                                                     const std::string& newName, int maxPlayers,
                                                                     const std::string& createRoom, bool mayMake) {
  auto r = Script(kPlaceRandom,
                  {matchKey, user, settings_.nodeId, std::to_string(settings_.reservation.count()), newName,
                   std::to_string(maxPlayers), createRoom, std::to_string(settings_.expiry.count()), Flag(mayMake)});
  if (!r) return r.error();
  if (r->kind != RedisReply::Kind::Array || r->elements.size() != 4) return std::optional<RandomPlacement>{};
  RandomPlacement placed;
  placed.room = RemoteRoom{r->elements[0].text, r->elements[2].text, r->elements[1].text};
  placed.here = placed.room.node == settings_.nodeId;
  placed.made = r->elements[3].text == "1";
  return std::optional<RandomPlacement>{std::move(placed)};
}

Result<std::optional<PlacedTable>> ClusterDirectory::TakePlaced(const std::string& name) {
  auto r = Script(kTakePlaced, {name, settings_.nodeId});
  if (!r) return r.error();
  if (r->kind != RedisReply::Kind::Array || r->elements.size() != 2) return std::optional<PlacedTable>{};
  return std::optional<PlacedTable>{PlacedTable{r->elements[0].text, r->elements[1].text}};
}

void ClusterDirectory::Holding(std::size_t rooms, bool takesTables) {
  const std::string prefix(kClusterPrefix);
  auto r = redis_.Pipeline({{"HSET", prefix + "load", settings_.nodeId, std::to_string(rooms)},
                            {takesTables ? "SREM" : "SADD", prefix + "refusing", settings_.nodeId}});
  if (!r) LogWarning("cluster: this node's load not written: " + r.error().message);
}

Result<RemoteRoom> ClusterDirectory::FindNamed(const std::string& name, const std::string& user, bool reserve) {
  auto r =
      Script(kFindNamed, {name, user, settings_.nodeId, std::to_string(settings_.reservation.count()), Flag(reserve)});
  if (!r) return r.error();
  const std::string verdict = r->elements.empty() ? "none" : r->elements[0].text;
  if (verdict == "ok" && r->elements.size() == 7) {
    RemoteRoom room{name, r->elements[1].text, r->elements[2].text};
    // What the room's node last published; unreadable counts as not told.
    auto number = [](const std::string& text, std::int64_t fallback) {
      std::int64_t n = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      return ec == std::errc() && end == text.data() + text.size() ? n : fallback;
    };
    room.stake = number(r->elements[3].text, -1);
    room.members = static_cast<int>(number(r->elements[4].text, 0));
    room.maxPlayers = static_cast<int>(number(r->elements[5].text, 0));
    room.joinable = r->elements[6].text == "1";
    return room;
  }
  if (verdict == "full") return MakeError(ErrorCode::RoomFull, "the room is full");
  if (verdict == "closed") return MakeError(ErrorCode::RoomClosed, "the room is closed");
  return MakeError(ErrorCode::RoomNotFound, "no room with this name");
}

Result<Done> ClusterDirectory::Claim(const RoomEntry& e) {
  auto r = Script(kClaim, {e.name, settings_.nodeId, std::to_string(settings_.expiry.count()), e.matchKey,
                           std::to_string(e.members), std::to_string(e.maxPlayers), Flag(e.findable), Flag(e.joinable),
                           std::to_string(e.stake)});
  if (!r) return r.error();
  if (r->integer != 1) return MakeError(ErrorCode::RoomNameTaken, "a room with this name exists");
  return Done{};
}

// Turns the user's hold into a member, or takes a free seat if there is no hold. With max 4, 3
// members and 1 hold, free is 0: the holder enters and members becomes 4, while anyone else gets
// RoomFull. A room with no entry in Redis grants the seat.
Result<Done> ClusterDirectory::TakeSeat(const std::string& name, const std::string& user) {
  auto r = Script(kTakeSeat, {name, user});
  if (!r) return r.error();
  if (r->integer != 1) return MakeError(ErrorCode::RoomFull, "the room is full");
  return Done{};
}

void ClusterDirectory::Publish(const std::vector<RoomEntry>& entries) {
  if (entries.empty()) return;
  const std::string prefix(kClusterPrefix);
  const std::string expiry = std::to_string(settings_.expiry.count());
  std::vector<RedisCommand> commands;
  for (const auto& e : entries) {
    const std::string key = prefix + "room:" + e.name;
    commands.push_back({"HSET", key, "node", settings_.nodeId, "key", e.matchKey, "members", std::to_string(e.members),
                        "max", std::to_string(e.maxPlayers), "findable", Flag(e.findable), "joinable", Flag(e.joinable),
                        "stake", std::to_string(e.stake)});
    commands.push_back({"PEXPIRE", key, expiry});
    if (e.matchKey.empty()) continue;
    const std::string open = prefix + "open:" + e.matchKey;
    if (e.findable) {
      commands.push_back({"SADD", open, e.name});
      commands.push_back({"PEXPIRE", open, expiry});
    } else {
      commands.push_back({"SREM", open, e.name});
    }
  }
  // A failure is repaired by the next heartbeat, which writes every entry again.
  if (auto r = redis_.Pipeline(commands); !r) LogWarning("cluster: room entries not written: " + r.error().message);
}

// The script deletes the entry only if this node still owns it, so a name since claimed by another
// node keeps its new entry.
void ClusterDirectory::Removed(const std::string& name) {
  if (auto r = Script(kRemove, {name, settings_.nodeId}); !r)
    LogWarning("cluster: room " + name + " stays listed until its entry expires: " + r.error().message);
}

std::string ClusterDirectory::MoveToken(const std::string& user) {
  return signer_.Issue(TokenKind::Realtime, user, NowUnix(), settings_.moveTokenSeconds);
}

void ClusterDirectory::SeatKept(const std::string& user, const KeptSeat& seat) {
  // Redis deletes a key given an expiry of zero or less, so there would be nothing to record.
  if (seat.graceMs <= 0) return;
  const std::string key = std::string(kClusterPrefix) + "kept:" + user;
  auto r = redis_.Pipeline({{"HSET", key, "node", settings_.nodeId, "room", seat.room, "match", seat.matchId, "seat",
                             std::to_string(seat.seat)},
                            {"PEXPIRE", key, std::to_string(seat.graceMs)}});
  if (!r) LogWarning("cluster: a kept seat is known on its node only: " + r.error().message);
}

// Answers only for a seat kept by another node that is still alive. A nil reply, a failed command
// and unreadable numbers all come back as no kept seat.
std::optional<KeptSeat> ClusterDirectory::KeptSeatOf(const std::string& user) {
  auto r = Script(kKeptSeat, {user, settings_.nodeId});
  if (!r || r->kind != RedisReply::Kind::Array || r->elements.size() != 4) return std::nullopt;
  KeptSeat seat;
  seat.room = r->elements[0].text;
  seat.matchId = r->elements[1].text;
  try {
    // Both numbers are read from text: the hash stores strings, and the script passes PTTL through
    // tostring. An integer reply would have left text unset.
    seat.seat = std::stoi(r->elements[2].text);
    seat.graceMs = std::stoll(r->elements[3].text);
  } catch (...) {
    return std::nullopt;
  }
  // PTTL is negative for a key that is gone or has no expiry, and such a seat has no time left to
  // offer.
  if (seat.graceMs <= 0) return std::nullopt;
  return seat;
}

void ClusterDirectory::SeatReturned(const std::string& user) {
  redis_.Run({"DEL", std::string(kClusterPrefix) + "kept:" + user});
}

// One SET writes address and expiry together, so the key never exists without a time limit. With
// the default settings it is renewed about every 1000 ms and lasts 5000 ms, so a few missed beats
// do not take the node out.
Result<Done> ClusterDirectory::Beat() {
  auto r = redis_.Run({"SET", std::string(kClusterPrefix) + "node:" + settings_.nodeId, settings_.address, "PX",
                       std::to_string(settings_.expiry.count())});
  if (!r) return r.error();
  return Done{};
}

Result<Done> ClusterDirectory::Join() {
  // Nodes of one cluster speak one version of the directory's scripts and the bus.
  auto versions = Script(kCheckVersions, {settings_.nodeId, std::to_string(kClusterProtocolVersion)});
  if (!versions) return versions.error();
  if (versions->kind == RedisReply::Kind::Array && versions->elements.size() == 2)
    return MakeError(ErrorCode::UnsupportedVersion,
                     "node " + versions->elements[0].text + " speaks version " + versions->elements[1].text +
                         " of the cluster protocol and this node " + std::to_string(kClusterProtocolVersion) +
                         ": nodes of one cluster speak one version (docs/CLUSTER.md, \"Versions\")");
  if (auto beat = Beat(); !beat) return beat;
  // Listed among the nodes from the first moment, so that the others notice if it dies at once.
  // A new run holds no rooms yet, and takes tables until it is told to drain.
  const std::string prefix(kClusterPrefix);
  auto r = redis_.Pipeline({{"SADD", prefix + "nodes", settings_.nodeId},
                            {"HSET", prefix + "load", settings_.nodeId, "0"},
                            {"SREM", prefix + "refusing", settings_.nodeId},
                            {"DEL", prefix + "drain:" + settings_.nodeId}});
  if (!r) return r.error();
  return Done{};
}

void ClusterDirectory::Leave() {
  const std::string prefix(kClusterPrefix);
  redis_.Pipeline({{"DEL", prefix + "node:" + settings_.nodeId},
                   {"HDEL", prefix + "load", settings_.nodeId},
                   {"SREM", prefix + "refusing", settings_.nodeId}});
}

}  // namespace ludo::server
