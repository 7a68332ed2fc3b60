#include "services/net/ChatClient.h"

#include <algorithm>

#include "engine/Log.h"
#include "protocol/ChatMessages.h"
#include "services/net/LinkRules.h"

namespace services::net {

namespace chat = ludo::protocol::chat;

ChatClient::ChatClient(ServerAddress address, std::unique_ptr<NetIo> transport)
    : address(std::move(address)), io(transport ? std::move(transport) : MakeSocketNetIo()) {}

ChatClient::~ChatClient() {
  // The browser's channel refers to the queue inside its transport, so the channel has to go
  // before `io`.
  if (channel) channel->Close();
  channel.reset();
  io.reset();
}

void ChatClient::Connect(const std::string& user, const std::string& signInToken, const std::string& version) {
  userId = user;
  token = signInToken;
  appVersion = version;
  retryMs = kFirstRetryMs;
  Open();
}

void ChatClient::Open() {
  if (channel) channel->Close();
  uint64_t attempt = ++generation;
  state = ChatLinkState::Connecting;
  WsHandlers handlers;
  handlers.onOpen = [this, attempt] {
    if (attempt != generation) return;
    chat::Auth auth;
    auth.token = token;
    auth.username = userId;
    auth.userId = userId;
    auth.appVersion = appVersion;
    channel->Send(chat::Encode(chat::Request{auth}));
  };
  handlers.onText = [this, attempt](std::string text) {
    if (attempt == generation) HandleText(text);
  };
  handlers.onClosed = [this, attempt](std::string reason) {
    if (attempt == generation) Closed(reason);
  };
  channel = io->OpenWebSocket(address, std::string(chat::kPath), std::move(handlers));
}

void ChatClient::SendIfConnected(const std::string& text) {
  if (channel && state == ChatLinkState::Connected) channel->Send(text);
}

void ChatClient::Subscribe(const std::string& channelName) {
  SendIfConnected(chat::Encode(chat::Request{chat::Subscribe{{channelName}}}));
}

void ChatClient::SetOnlineStatus(int status) {
  chat::SetStatus set;
  set.status = status;
  SendIfConnected(chat::Encode(chat::Request{set}));
}

void ChatClient::AddFriends(const std::vector<std::string>& ids) {
  if (!ids.empty()) SendIfConnected(chat::Encode(chat::Request{chat::AddFriends{ids}}));
}

void ChatClient::RemoveFriends(const std::vector<std::string>& ids) {
  if (!ids.empty()) SendIfConnected(chat::Encode(chat::Request{chat::RemoveFriends{ids}}));
}

void ChatClient::SendPrivateMessage(const std::string& target, const std::string& message) {
  SendIfConnected(chat::Encode(chat::Request{chat::SendPrivate{target, message}}));
}

void ChatClient::Disconnect() {
  if (!channel) {
    ++generation;  // a connection due again after a lost link is not opened
    state = ChatLinkState::Closed;
    return;
  }
  channel->Close();
  Closed(std::string(close_cause::kByClient));
}

void ChatClient::HandleText(const std::string& text) {
  auto decoded = chat::DecodeServerMessage(text);
  if (!decoded) return;
  if (auto* c = std::get_if<chat::Connected>(&*decoded)) {
    state = ChatLinkState::Connected;
    retryMs = kFirstRetryMs;
    StartKeepAlive(*channel, c->idleTimeoutMs,
                   [](std::int64_t t) { return chat::Encode(chat::Request{chat::Ping{t}}); });
    if (listener) listener->OnConnected();
  } else if (auto* s = std::get_if<chat::Subscribed>(&*decoded)) {
    if (listener)
      for (const auto& name : s->channels) listener->OnSubscribed(name);
  } else if (auto* u = std::get_if<chat::StatusUpdate>(&*decoded)) {
    if (listener) listener->OnStatusUpdate(u->user, u->status, u->gotMessage, u->message);
  } else if (auto* m = std::get_if<chat::PrivateMessage>(&*decoded)) {
    if (listener) listener->OnPrivateMessage(m->sender, m->message, m->channelName);
  } else if (auto* d = std::get_if<chat::Disconnected>(&*decoded)) {
    Closed(d->cause);
  } else if (auto* e = std::get_if<chat::ErrorMessage>(&*decoded)) {
    engine::Log::Info("Chat error for " + e->op + ": " + e->message);
  }
}

void ChatClient::Closed(const std::string& cause) {
  if (!channel) return;
  channel.reset();
  const uint64_t closed = ++generation;
  const bool wasConnected = state == ChatLinkState::Connected;
  state = ChatLinkState::Closed;
  if (listener) listener->OnDisconnected(cause);
  // A lost link (a connection that was up, or an attempt that found no way through) is tried
  // again; a close either side chose is not.
  const bool lostLink = close_cause::IsLostLink(cause) || (!wasConnected && close_cause::IsUnreachable(cause));
  if (!lostLink || token.empty()) return;
  state = ChatLinkState::Retrying;
  const int pause = retryMs;
  retryMs = std::min(retryMs * 2, kLongestRetryMs);
  io->After(pause, [this, closed] {
    if (generation == closed && !channel) Open();
  });
}

}  // namespace services::net
