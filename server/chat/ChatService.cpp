#include "server/chat/ChatService.h"

#include "server/chat/ChatSession.h"

namespace ludo::server {

namespace chat = protocol::chat;

ChatService::ChatService(ServerContext& context, const IdentityProvider& identities, TaskRunner& tasks,
                         std::int64_t idleTimeoutMs, ChatLimits limits)
    : context_(context),
      identities_(identities),
      tasks_(tasks),
      idleTimeoutMs_(idleTimeoutMs),
      limits_(WithClock(std::move(limits))),
      privateBySender_(limits_.privatePerSender, limits_.clock),
      privateByPair_(limits_.privatePerPair, limits_.clock),
      friendships_(limits_.friendshipCacheSize, limits_.friendshipTtl) {}

ChatLimits ChatService::WithClock(ChatLimits limits) {
  if (!limits.clock) limits.clock = SteadyClock();
  return limits;
}

void ChatService::FriendsChanged(const std::string& a, const std::string& b) {
  std::lock_guard lock(mutex_);
  friendships_.Forget(a, b);
}

// The relay holds a plain pointer to this service, so it has to be withdrawn before the maps go
// away.
ChatService::~ChatService() {
  if (relay_ != nullptr) relay_->Listen(nullptr);
}

std::unique_ptr<ConnectionHandler> ChatService::OnOpen(std::shared_ptr<Connection> connection) {
  return std::make_unique<ChatSession>(*this, std::move(connection));
}

void ChatService::UseRelay(ChatRelay& relay) {
  {
    std::lock_guard lock(mutex_);
    relay_ = &relay;
  }
  // Called after the mutex is released: a relay may hold its own lock while calling back into this
  // service, and taking the two locks in opposite orders could deadlock.
  relay.Listen(this);
}

void ChatService::EndSessionsOf(const std::string& account) {
  std::lock_guard lock(mutex_);
  auto it = sessionsByUser_.find(account);
  if (it == sessionsByUser_.end()) return;
  // The close comes back through each session's OnClosed, which takes it offline.
  for (ChatSession* session : it->second) session->connection_->Close("SignedOut");
}

void ChatService::RefreshPresence() {
  std::lock_guard lock(mutex_);
  if (relay_ == nullptr) return;
  std::vector<RelayedStatus> here;
  // Walks the sessions rather than the presences, so a connected user who has set no status is
  // still written, with status 0.
  for (const auto& [user, sessions] : sessionsByUser_) {
    auto p = presence_.find(user);
    RelayedStatus s{user, true, 0, false, {}};
    if (p != presence_.end()) s = {user, true, p->second.status, p->second.gotMessage, p->second.message};
    here.push_back(std::move(s));
  }
  relay_->Refresh(here);
}

void ChatService::OnRelayedStatus(const RelayedStatus& status) {
  std::lock_guard lock(mutex_);
  // A user connected here too: this node's own status is what its watchers see.
  if (sessionsByUser_.count(status.user) && !status.online) return;
  // For an offline user the update keeps its default fields; only the name is filled in.
  chat::StatusUpdate u;
  u.user = status.user;
  if (status.online) {
    u.status = status.status;
    u.gotMessage = status.gotMessage;
    u.message = status.message;
  }
  SendToWatchers(u);
}

void ChatService::OnRelayedPrivate(const std::string& sender, const std::string& target, const std::string& message) {
  std::lock_guard lock(mutex_);
  // The last field joins both ids: sender "7" and target "12" give "7:12".
  chat::PrivateMessage pm{sender, target, message, sender + ":" + target};
  // Encoded once and shared, so many connections do not mean many encodings.
  auto text = std::make_shared<const std::string>(chat::Encode(chat::ServerMessage{pm}));
  if (auto to = sessionsByUser_.find(target); to != sessionsByUser_.end())
    for (ChatSession* s : to->second) s->Send(text);
  // For a message to oneself the loop above has already reached these sessions; going on would
  // send it twice.
  if (target == sender) return;
  if (auto from = sessionsByUser_.find(sender); from != sessionsByUser_.end())
    for (ChatSession* s : from->second) s->Send(text);
}

// Asks the local map first, so the relay is consulted only for a user without a connection here.
// An error means unknown, not offline.
protocol::Result<bool> ChatService::IsOnline(const std::string& user) {
  if (sessionsByUser_.count(user)) return true;
  if (relay_ == nullptr) return false;
  auto elsewhere = relay_->StatusElsewhere(user);
  if (!elsewhere) return elsewhere.error();
  return elsewhere->has_value();
}

// A failed query looks the same as an offline user here; callers who must tell them apart use
// IsOnline.
chat::StatusUpdate ChatService::StatusFromElsewhere(const std::string& user) {
  chat::StatusUpdate u;
  u.user = user;
  if (relay_ == nullptr) return u;
  if (auto s = relay_->StatusElsewhere(user); s && *s) {
    u.status = (*s)->status;
    u.gotMessage = (*s)->gotMessage;
    u.message = (*s)->message;
  }
  return u;
}

void ChatService::Online(ChatSession* session) {
  auto& sessions = sessionsByUser_[session->userId()];
  sessions.insert(session);
  // Just the first connection writes the initial status 0. A second one doing so would overwrite,
  // on the relay, a status the user has set meanwhile.
  if (relay_ != nullptr && sessions.size() == 1) relay_->StatusHere({session->userId(), true, 0, false, {}}, false);
}

void ChatService::Offline(ChatSession* session) {
  const std::string& user = session->userId();
  // Empty sets are removed with their keys, so channels and watched users without sessions do not
  // pile up in the maps.
  for (const auto& c : session->channels_) {
    channels_[c].erase(session);
    if (channels_[c].empty()) channels_.erase(c);
  }
  for (const auto& f : session->friends_) {
    watchers_[f].erase(session);
    if (watchers_[f].empty()) watchers_.erase(f);
  }
  auto it = sessionsByUser_.find(user);
  if (it == sessionsByUser_.end()) return;
  it->second.erase(session);
  if (it->second.empty()) {
    // Presence follows the connection: the last one closing makes the user offline.
    sessionsByUser_.erase(it);
    // Erased before the watchers are told, because NotifyWatchers reads this map and must find no
    // entry to send the default status.
    presence_.erase(user);
    if (relay_ == nullptr) return NotifyWatchers(user);
    relay_->StatusHere({user, false, 0, false, {}}, true);
    // Still connected through another node: its status stands, not "offline".
    SendToWatchers(StatusFromElsewhere(user));
  }
}

void ChatService::SetStatus(const std::string& user, int status, const std::string* message) {
  Presence& p = presence_[user];
  p.status = status;
  // A null message and an empty one differ: both store empty text, but only null clears
  // gotMessage.
  p.gotMessage = message != nullptr;
  p.message = message ? *message : std::string();
  NotifyWatchers(user);
  if (relay_ != nullptr) relay_->StatusHere({user, true, p.status, p.gotMessage, p.message}, true);
}

void ChatService::SendStatusTo(ChatSession* watcher, const std::string& user) {
  auto it = presence_.find(user);
  // The relay is asked only when the user has neither a status nor a connection here. One
  // connected here without a status gets the default update below.
  if (it == presence_.end() && relay_ != nullptr && !sessionsByUser_.count(user))
    return watcher->Send(chat::ServerMessage{StatusFromElsewhere(user)});
  chat::StatusUpdate u;
  u.user = user;
  if (it != presence_.end()) {
    u.status = it->second.status;
    u.gotMessage = it->second.gotMessage;
    u.message = it->second.message;
  }
  watcher->Send(chat::ServerMessage{u});
}

void ChatService::SendToWatchers(const chat::StatusUpdate& u) {
  auto w = watchers_.find(u.user);
  if (w == watchers_.end()) return;
  auto text = std::make_shared<const std::string>(chat::Encode(chat::ServerMessage{u}));
  for (ChatSession* s : w->second) s->Send(text);
}

void ChatService::NotifyWatchers(const std::string& user) {
  auto w = watchers_.find(user);
  if (w == watchers_.end()) return;
  auto p = presence_.find(user);
  chat::StatusUpdate u;
  u.user = user;
  if (p != presence_.end()) {
    u.status = p->second.status;
    u.gotMessage = p->second.gotMessage;
    u.message = p->second.message;
  }
  auto text = std::make_shared<const std::string>(chat::Encode(chat::ServerMessage{u}));
  for (ChatSession* s : w->second) s->Send(text);
}

}  // namespace ludo::server
