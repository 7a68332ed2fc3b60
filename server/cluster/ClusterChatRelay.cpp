/*
 * Shares chat presence and private messages between nodes through Redis. A user's presence is a
 * hash with one field per node, and a set per node lists its users, so that another node can clean
 * up after it. Changes are written first and then broadcast on the bus; OnBus turns incoming
 * broadcasts into listener calls. Refresh renews the stored entries, and SweepDeadNodes removes
 * those of nodes whose heartbeat key is gone.
 */
#include "server/cluster/ClusterChatRelay.h"

#include <boost/json.hpp>

#include "server/core/Log.h"

namespace ludo::server {

namespace json = boost::json;
using protocol::Done;
using protocol::Result;

namespace {

std::string PresenceKey(const std::string& user) { return std::string(kClusterPrefix) + "presence:" + user; }

/// "status\ngotMessage\nmessage": the message may hold newlines, the first two fields never do.
std::string EncodeStatus(const RelayedStatus& s) {
  // Status 3 with the message "hi" becomes "3\n1\nhi".
  return std::to_string(s.status) + "\n" + (s.gotMessage ? "1" : "0") + "\n" + s.message;
}

// Splits at the first two newlines only. In "3\n1\nhi\nyou" they are at 1 and 3, giving status 3,
// gotMessage true and the message "hi\nyou". Text without both newlines gives no status.
std::optional<RelayedStatus> DecodeStatus(const std::string& user, const std::string& text) {
  auto a = text.find('\n');
  if (a == std::string::npos) return std::nullopt;
  auto b = text.find('\n', a + 1);
  if (b == std::string::npos) return std::nullopt;
  RelayedStatus s;
  s.user = user;
  // Not part of the text: an entry exists only while the user is connected, since going offline
  // deletes the field.
  s.online = true;
  try {
    // Throws for text that is not a number or does not fit an int; such an entry counts as no
    // status.
    s.status = std::stoi(text.substr(0, a));
  } catch (...) {
    return std::nullopt;
  }
  s.gotMessage = text.substr(a + 1, b - a - 1) == "1";
  s.message = text.substr(b + 1);
  return s;
}

// ARGV: prefix, user, this node. The status of the first other live node that lists the user.
constexpr std::string_view kElsewhere = R"lua(
local p = ARGV[1]
local h = redis.call('HGETALL', p .. 'presence:' .. ARGV[2])
for i = 1, #h, 2 do
  if h[i] ~= ARGV[3] and redis.call('EXISTS', p .. 'node:' .. h[i]) == 1 then return h[i + 1] end
end
return false
)lua";

// ARGV: prefix, this node. The nodes whose heartbeat is gone, each claimed by this caller alone.
constexpr std::string_view kDeadNodes = R"lua(
local p = ARGV[1]
redis.call('SADD', p .. 'nodes', ARGV[2])
local dead = {}
for _, id in ipairs(redis.call('SMEMBERS', p .. 'nodes')) do
  if id ~= ARGV[2] and redis.call('EXISTS', p .. 'node:' .. id) == 0 and redis.call('SREM', p .. 'nodes', id) == 1 then
    table.insert(dead, id)
  end
end
return dead
)lua";

}  // namespace

std::string ClusterChatRelay::UsersKey(const std::string& node) const {
  return std::string(kClusterPrefix) + "nodeusers:" + node;
}

// Several nodes may sweep at once. The script's SREM succeeds for one caller per dead node, so the
// users of that node are handled once.
void ClusterChatRelay::SweepDeadNodes() {
  auto dead =
      node_.redis().Run({"EVAL", std::string(kDeadNodes), "0", std::string(kClusterPrefix), node_.settings().nodeId});
  if (!dead || dead->kind != RedisReply::Kind::Array) return;
  for (const auto& id : dead->elements) {
    // The set is the only list of whom the dead node served, so it is read before the key is
    // deleted.
    auto users = node_.redis().Run({"SMEMBERS", UsersKey(id.text)});
    node_.redis().Run({"DEL", UsersKey(id.text)});
    if (!users) continue;
    LogInfo("cluster: node " + id.text + " is gone; its " + std::to_string(users->elements.size()) +
            " chat users are offline there");
    for (const auto& user : users->elements) {
      // Removes the dead node's field alone; entries of other nodes for the same user stay.
      node_.redis().Run({"HDEL", PresenceKey(user.text), id.text});
      auto elsewhere = StatusElsewhere(user.text);
      // Starts as offline and is replaced if another live node still has the user.
      RelayedStatus status{user.text, false, 0, false, {}};
      if (elsewhere && *elsewhere) status = **elsewhere;
      Announce(status);
      // The bus does not bring a node its own messages: this node's watchers are told here.
      std::lock_guard lock(mutex_);
      if (listener_ != nullptr) listener_->OnRelayedStatus(status);
    }
  }
}

ClusterChatRelay::ClusterChatRelay(ClusterNode& node) : node_(node) {
  // The handler captures this object, so it must exist for as long as the node can deliver bus
  // messages.
  node_.OnBusMessage([this](const std::string& payload) { OnBus(payload); });
}

void ClusterChatRelay::Listen(Listener* listener) {
  // The same mutex is held during listener calls, so once Listen(nullptr) returns no call is
  // running and none will start. A caller must not hold a lock that the listener itself takes.
  std::lock_guard lock(mutex_);
  listener_ = listener;
}

void ClusterChatRelay::StatusHere(const RelayedStatus& status, bool announce) {
  const std::string key = PresenceKey(status.user);
  const std::string& self = node_.settings().nodeId;
  if (status.online) {
    // PEXPIRE takes milliseconds and applies to the user's whole hash, not to one node's field. If
    // no node renews it, the entry disappears by itself.
    node_.redis().Pipeline({{"HSET", key, self, EncodeStatus(status)},
                            {"PEXPIRE", key, std::to_string(node_.settings().expiry.count())},
                            {"SADD", UsersKey(self), status.user}});
    if (announce) Announce(status);
    return;
  }
  node_.redis().Pipeline({{"HDEL", key, self}, {"SREM", UsersKey(self), status.user}});
  // Still connected through another node: the friends see that status, not "offline".
  if (!announce) return;
  // Asked after the own field is deleted. If the query fails, the friends are told offline.
  auto elsewhere = StatusElsewhere(status.user);
  Announce(elsewhere && *elsewhere ? **elsewhere : status);
}

Result<std::optional<RelayedStatus>> ClusterChatRelay::StatusElsewhere(const std::string& user) {
  // The "0" says that no KEYS are passed; the script builds its key names from the prefix in ARGV.
  auto r = node_.redis().Run(
      {"EVAL", std::string(kElsewhere), "0", std::string(kClusterPrefix), user, node_.settings().nodeId});
  if (!r) return r.error();
  // Lua's false arrives as a nil reply, not a string: no other live node has the user. That is an
  // answer, not an error.
  if (r->kind != RedisReply::Kind::String) return std::optional<RelayedStatus>{};
  return DecodeStatus(user, r->text);
}

void ClusterChatRelay::Announce(const RelayedStatus& s) {
  json::object o{
      {"k", "status"},       {"user", s.user}, {"online", s.online}, {"status", s.status}, {"gotMessage", s.gotMessage},
      {"message", s.message}};
  // A failed broadcast is only logged, since the caller has no use for an error here; the status
  // written to Redis can still be looked up.
  if (auto sent = node_.Broadcast(json::serialize(o)); !sent)
    LogWarning("cluster: a status change of " + s.user + " did not reach the other nodes: " + sent.error().message);
}

// The result tells whether the broadcast went out, not whether some node had the target connected.
Result<Done> ClusterChatRelay::Private(const std::string& sender, const std::string& target,
                                       const std::string& message) {
  json::object o{{"k", "private"}, {"sender", sender}, {"target", target}, {"message", message}};
  return node_.Broadcast(json::serialize(o));
}

void ClusterChatRelay::Refresh(const std::vector<RelayedStatus>& here) {
  // A node late with its heartbeat may have been taken for dead by another, which told everyone
  // its users went offline: it finds itself out of the nodes' set and tells their statuses again.
  auto added = node_.redis().Run({"SADD", std::string(kClusterPrefix) + "nodes", node_.settings().nodeId});
  // SADD answers 1 when the id was absent. That is also so the first time a node joins, so listed_
  // is needed to tell joining from having been removed.
  const bool swept = added && added->integer == 1 && listed_;
  // Set only after a successful reply, so a failed first attempt does not make the next one look
  // like a removal.
  if (added) listed_ = true;
  if (swept) {
    LogWarning("cluster: this node was taken for gone (a late heartbeat); its users' statuses are told again");
    for (const auto& status : here) Announce(status);
  }
  // Comes after the registration above, so a node without users is still listed among the nodes.
  if (here.empty()) return;
  std::vector<RedisCommand> commands;
  const std::string expiry = std::to_string(node_.settings().expiry.count());
  // Writes the field and the set entry again as well as the expiry, which restores whatever
  // expired or was swept. One pipeline carries the commands for all users.
  for (const auto& s : here) {
    commands.push_back({"HSET", PresenceKey(s.user), node_.settings().nodeId, EncodeStatus(s)});
    commands.push_back({"PEXPIRE", PresenceKey(s.user), expiry});
    commands.push_back({"SADD", UsersKey(node_.settings().nodeId), s.user});
  }
  if (auto r = node_.redis().Pipeline(commands); !r) LogWarning("cluster: presence not written: " + r.error().message);
}

void ClusterChatRelay::OnBus(const std::string& payload) {
  boost::system::error_code ec;
  // With an error code the parser reports bad JSON without throwing, and such a payload is
  // dropped.
  json::value v = json::parse(payload, ec);
  if (ec || !v.is_object()) return;
  const json::object& o = v.as_object();
  // A missing field and one of another type both read as empty text.
  auto text = [&o](const char* name) {
    const json::value* f = o.if_contains(name);
    return f != nullptr && f->is_string() ? std::string(f->as_string()) : std::string();
  };
  std::lock_guard lock(mutex_);
  if (listener_ == nullptr) return;
  const std::string kind = text("k");
  if (kind == "status") {
    RelayedStatus s;
    s.user = text("user");
    const json::value* online = o.if_contains("online");
    const json::value* status = o.if_contains("status");
    const json::value* got = o.if_contains("gotMessage");
    // Types are checked before the value is read, so a malformed field falls back to false or 0
    // instead of raising an error.
    s.online = online != nullptr && online->is_bool() && online->as_bool();
    s.status = status != nullptr && status->is_int64() ? static_cast<int>(status->as_int64()) : 0;
    s.gotMessage = got != nullptr && got->is_bool() && got->as_bool();
    s.message = text("message");
    // Without a user there is nobody to whom the status could belong. Messages of other kinds pass
    // through here without effect.
    if (!s.user.empty()) listener_->OnRelayedStatus(s);
  } else if (kind == "private") {
    const std::string target = text("target");
    if (!target.empty()) listener_->OnRelayedPrivate(text("sender"), target, text("message"));
  }
}

}  // namespace ludo::server
