#include "server/chat/ChatSession.h"

#include "protocol/Limits.h"
#include "server/backend/FriendDirectory.h"
#include "server/chat/ChatService.h"
#include "server/chat/InvitationPolicy.h"
#include "server/core/Log.h"

namespace ludo::server {

namespace chat = protocol::chat;
using protocol::ErrorCode;

ChatSession::ChatSession(ChatService& service, std::shared_ptr<Connection> connection)
    : service_(service), connection_(std::move(connection)) {}

void ChatSession::Send(const chat::ServerMessage& message) { connection_->Send(chat::Encode(message)); }

void ChatSession::Fail(ErrorCode code, std::string message, std::string_view op, std::int64_t retryAfterMs) {
  Send(chat::ErrorMessage{code, std::move(message), std::string(op), retryAfterMs});
}

// Decoding needs no shared state and happens before the lock; a text that does not decode is
// answered with an error and goes no further.
void ChatSession::OnMessage(std::string_view text) {
  auto request = chat::DecodeRequest(text);
  if (!request) return Fail(request.error().code, request.error().message, "");
  std::lock_guard lock(service_.mutex_);
  std::visit(
      [this](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        // Decided at compile time for each request type, so a newly added request requires
        // authentication unless it is listed here.
        if constexpr (!std::is_same_v<T, chat::Auth> && !std::is_same_v<T, chat::Ping>) {
          if (state_ != ChatState::Authenticated)
            return Fail(ErrorCode::NotAuthenticated, "authenticate first", T::kOp);
        }
        Handle(m);
      },
      *request);
}

void ChatSession::OnClosed() {
  std::lock_guard lock(service_.mutex_);
  *alive_ = false;
  // A session that never authenticated was not registered with the service, so there is nothing to
  // take out.
  if (state_ == ChatState::Authenticated) service_.Offline(this);
  // After this Send has no connection to use, which is why late answers must check the alive flag
  // first.
  connection_.reset();
}

void ChatSession::Handle(const chat::Auth& m) {
  if (state_ != ChatState::Connected) return Fail(ErrorCode::WrongState, "already authenticated", m.kOp);
  auto subject = service_.context_.revocations.Check(service_.context_.signer, TokenKind::Realtime, m.token, NowUnix());
  if (!subject) return Fail(subject.error().code, subject.error().message, m.kOp);
  if ((m.username && *m.username != *subject) || (m.userId && *m.userId != *subject))
    return Fail(ErrorCode::NicknameClaim, "the user id must be the signed-in account's id", m.kOp);
  // A few devices' worth of connections per account; a new one past them is refused, not queued.
  if (auto open = service_.sessionsByUser_.find(*subject);
      open != service_.sessionsByUser_.end() &&
      static_cast<int>(open->second.size()) >= service_.limits_.socketsPerAccount) {
    Fail(ErrorCode::LimitExceeded,
         "this account has " + std::to_string(open->second.size()) +
             " chat connections open already; sign out on another device and try again",
         m.kOp);
    connection_->Close("TooManyConnections");
    return;
  }
  userId_ = *subject;
  state_ = ChatState::Authenticated;
  connection_->MarkAuthenticated();
  service_.Online(this);
  Send(chat::Connected{userId_, service_.idleTimeoutMs_});
}

void ChatSession::Handle(const chat::Subscribe& m) {
  // The sum counts requested names as they come, so a repeated or already joined channel counts
  // again.
  if (channels_.size() + m.channels.size() > protocol::kMaxChannelsPerUser)
    return Fail(ErrorCode::LimitExceeded, "too many channels", m.kOp);
  // All names are checked before the first insertion, so a refused request leaves no channel half
  // joined.
  for (const auto& c : m.channels) {
    if (c.empty()) return Fail(ErrorCode::InvalidRequest, "a channel name must not be empty", m.kOp);
  }
  for (const auto& c : m.channels) {
    channels_.insert(c);
    service_.channels_[c].insert(this);
  }
  Send(chat::Subscribed{m.channels});
}

void ChatSession::Handle(const chat::Unsubscribe& m) {
  for (const auto& c : m.channels) {
    // Skipping channels this session has not joined also keeps the lookup below from creating an
    // empty entry for them.
    if (!channels_.erase(c)) continue;
    service_.channels_[c].erase(this);
    if (service_.channels_[c].empty()) service_.channels_.erase(c);
  }
  Send(chat::Unsubscribed{m.channels});
}

void ChatSession::Handle(const chat::Publish& m) {
  // The channels are shared by every client (all subscribe to "invitationsChannel"): a client's
  // message would reach them all. Only the server publishes there.
  Fail(ErrorCode::Forbidden, "only the server publishes on shared channels; send a private message instead", m.kOp);
}

void ChatSession::Handle(const chat::SetStatus& m) {
  service_.SetStatus(userId_, m.status, m.message ? &*m.message : nullptr);
}

void ChatSession::Handle(const chat::AddFriends& m) {
  if (friends_.size() + m.ids.size() > protocol::kMaxFriends)
    return Fail(ErrorCode::LimitExceeded, "too many friends", m.kOp);
  // Presence is shown only for the account's own friends, so check the list in the store.
  auto alive = alive_;
  std::string user = userId_;
  std::vector<std::string> ids = m.ids;
  ChatService* service = &service_;
  bool queued = service_.tasks_.TryRunBlocking(user, [service, alive, user, ids, this] {
    // The same friends the friends list shows, identity friends included.
    auto friends = FriendDirectory(service->context_.store, service->identities_).FriendsOf(user, true);
    service->tasks_.PostToNet([service, alive, ids, friends = std::move(friends), this] {
      std::lock_guard lock(service->mutex_);
      if (!*alive) return;
      if (!friends) return Fail(friends.error().code, friends.error().message, chat::AddFriends::kOp);
      chat::FriendsAdded answer;
      for (const auto& id : ids) {
        bool isFriend = false;
        for (const auto& a : *friends) isFriend = isFriend || a.id == id;
        if (isFriend)
          answer.accepted.push_back(id);
        else
          answer.rejected.push_back(id);
      }
      for (const auto& id : answer.accepted) {
        friends_.insert(id);
        service->watchers_[id].insert(this);
      }
      Send(chat::ServerMessage{answer});
      for (const auto& id : answer.accepted) service->SendStatusTo(this, id);
    });
  });
  if (!queued) Fail(ErrorCode::Busy, "the server is busy; try again in a second", m.kOp, 1000);
}

void ChatSession::Handle(const chat::RemoveFriends& m) {
  for (const auto& id : m.ids) {
    // Only ids this session really watches are looked up in the service's map, where operator[]
    // would otherwise add them.
    if (!friends_.erase(id)) continue;
    service_.watchers_[id].erase(this);
    if (service_.watchers_[id].empty()) service_.watchers_.erase(id);
  }
}

void ChatSession::Handle(const chat::SendPrivate& m) {
  // The limits come first: a refused message costs no lookup.
  Millis retry{0};
  if (!service_.privateBySender_.Take(userId_, &retry) ||
      !service_.privateByPair_.Take(userId_ + '\n' + m.target, &retry))
    return Fail(ErrorCode::RateLimited, "too many private messages; wait a moment before sending more", m.kOp,
                retry.count());
  auto online = service_.IsOnline(m.target);
  if (!online)
    return Fail(ErrorCode::ServiceUnavailable,
                "the player may be on another node, which cannot be reached now; try again shortly", m.kOp);
  if (!*online) return Fail(ErrorCode::UserOffline, "this player is not online", m.kOp);
  // Friends only, under the sender's real name. What the store said of the two lately is cached:
  // strangers are refused at once, and a friend's plain message needs no lookup.
  const Millis now = service_.limits_.clock();
  if (auto known = service_.friendships_.Find(userId_, m.target, now)) {
    if (!*known)
      return Fail(ErrorCode::Forbidden,
                  "only friends can send each other private messages; add this player as a friend first", m.kOp);
    if (!InvitationPolicy::IsInvitation(m.message)) return Deliver(userId_, m.target, m.message);
  }
  // The check reads the store, so it runs on a worker, within this account's share of them.
  auto alive = alive_;
  ChatService* service = &service_;
  bool queued = service_.tasks_.TryRunBlocking(
      userId_, [service, alive, sender = userId_, target = m.target, message = m.message, this] {
        auto checked =
            InvitationPolicy(service->context_.store, service->identities_, service->rooms_).Check(sender, target, message);
        service->tasks_.PostToNet([service, alive, sender, target, checked = std::move(checked), this] {
          std::lock_guard lock(service->mutex_);
          const Millis learned = service->limits_.clock();
          if (checked)
            service->friendships_.Remember(sender, target, true, learned);
          else if (checked.error().code == ErrorCode::Forbidden)
            service->friendships_.Remember(sender, target, false, learned);
          if (!*alive) return;
          if (!checked) return Fail(checked.error().code, checked.error().message, chat::SendPrivate::kOp);
          Deliver(sender, target, *checked);
        });
      });
  if (!queued) Fail(ErrorCode::Busy, "the server is busy; try again in a second", m.kOp, 1000);
}

void ChatSession::Deliver(const std::string& sender, const std::string& target, const std::string& message) {
  auto to = service_.sessionsByUser_.find(target);
  const bool here = to != service_.sessionsByUser_.end();
  if (!here) {
    // Asked again because the target may have left while the worker read the store. If the other
    // nodes cannot be asked, the attempt goes on and the relay call below reports the failure.
    auto online = service_.IsOnline(target);
    if (online && !*online) return Fail(ErrorCode::UserOffline, "this player is not online", "privateMessage");
  }
  if (service_.relay_ != nullptr) {
    // The target's (and the sender's) connections on the other nodes get it from there.
    auto relayed = service_.relay_->Private(sender, target, message);
    // A relay failure matters only if the target has no connection here; otherwise the local
    // delivery still goes ahead.
    if (!relayed && !here)
      return Fail(relayed.error().code, "the player is on another node, which cannot be reached now; try again shortly",
                  "privateMessage");
  }
  chat::PrivateMessage pm{sender, target, message, sender + ":" + target};
  auto text = std::make_shared<const std::string>(chat::Encode(chat::ServerMessage{pm}));
  if (here)
    for (ChatSession* s : to->second) s->Send(text);
  // The sender's own connections see the message too, as in the private channel of both.
  if (target != sender)
    for (ChatSession* s : service_.sessionsByUser_[sender]) s->Send(text);
}

// Answered before authentication too, with the client's own value returned.
void ChatSession::Handle(const chat::Ping& m) { Send(chat::Pong{m.t}); }

}  // namespace ludo::server
