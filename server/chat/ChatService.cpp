#include "server/chat/ChatService.h"

#include "server/chat/ChatSession.h"

namespace ludo::server {

namespace chat = protocol::chat;

ChatService::ChatService(ServerContext& context, const IdentityProvider& identities, TaskRunner& tasks,
                         std::int64_t idleTimeoutMs)
    : context_(context), identities_(identities), tasks_(tasks), idleTimeoutMs_(idleTimeoutMs) {}

std::unique_ptr<ConnectionHandler> ChatService::OnOpen(std::shared_ptr<Connection> connection) {
  return std::make_unique<ChatSession>(*this, std::move(connection));
}

void ChatService::Online(ChatSession* session) { sessionsByUser_[session->userId()].insert(session); }

void ChatService::Offline(ChatSession* session) {
  const std::string& user = session->userId();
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
    presence_.erase(user);
    NotifyWatchers(user);
  }
}

void ChatService::SetStatus(const std::string& user, int status, const std::string* message) {
  Presence& p = presence_[user];
  p.status = status;
  p.gotMessage = message != nullptr;
  p.message = message ? *message : std::string();
  NotifyWatchers(user);
}

void ChatService::SendStatusTo(ChatSession* watcher, const std::string& user) {
  auto it = presence_.find(user);
  chat::StatusUpdate u;
  u.user = user;
  if (it != presence_.end()) {
    u.status = it->second.status;
    u.gotMessage = it->second.gotMessage;
    u.message = it->second.message;
  }
  watcher->Send(chat::ServerMessage{u});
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
