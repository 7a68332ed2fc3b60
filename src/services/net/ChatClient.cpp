/*
 * Keeps one chat connection alive and turns the service's messages into listener calls. Connect
 * stores the credentials and Open starts a socket; once it is up, the first frame authenticates,
 * and the service's Connected message makes the client usable. Every end of a connection goes
 * through Closed, which tells the listener and, for a lost link, schedules Open again. A
 * generation counter ties callbacks and timers to the attempt they belong to.
 */
#include "services/net/ChatClient.h"

#include <algorithm>
#include <chrono>

#include "engine/Log.h"
#include "protocol/ChatMessages.h"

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
  // Handlers remember this number. The old channel's late onClosed then no longer matches and
  // cannot tear down the new connection.
  uint64_t attempt = ++generation;
  connected = false;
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

void ChatClient::Subscribe(const std::string& channelName) {
  // Before the service has accepted the sign-in the request is dropped, not queued. Subscriptions
  // therefore belong in OnConnected, which also runs after each reconnect.
  if (channel && connected) channel->Send(chat::Encode(chat::Request{chat::Subscribe{{channelName}}}));
}

void ChatClient::SetOnlineStatus(int status) {
  chat::SetStatus set;
  set.status = status;
  if (channel && connected) channel->Send(chat::Encode(chat::Request{set}));
}

void ChatClient::AddFriends(const std::vector<std::string>& ids) {
  if (channel && connected && !ids.empty()) channel->Send(chat::Encode(chat::Request{chat::AddFriends{ids}}));
}

void ChatClient::RemoveFriends(const std::vector<std::string>& ids) {
  if (channel && connected && !ids.empty()) channel->Send(chat::Encode(chat::Request{chat::RemoveFriends{ids}}));
}

void ChatClient::SendPrivateMessage(const std::string& target, const std::string& message) {
  if (channel && connected) channel->Send(chat::Encode(chat::Request{chat::SendPrivate{target, message}}));
}

void ChatClient::Disconnect() {
  if (!channel) {
    ++generation;  // a connection due again after a lost link is not opened
    return;
  }
  channel->Close();
  // Called directly instead of waiting for the channel's onClosed; the generation moves on here,
  // so that later callback is ignored. This cause does not count as a lost link, so no retry
  // follows.
  Closed("DisconnectByClientLogic");
}

void ChatClient::HandleText(const std::string& text) {
  auto decoded = chat::DecodeServerMessage(text);
  if (!decoded) return;
  if (auto* c = std::get_if<chat::Connected>(&*decoded)) {
    // Set by the service's acceptance, not by the socket opening.
    connected = true;
    retryMs = kFirstRetryMs;
    int interval = NetIo::KeepAliveIntervalMs(c->idleTimeoutMs);
    channel->KeepAlive([] {
      auto now = std::chrono::steady_clock::now().time_since_epoch();
      return chat::Encode(chat::Request{chat::Ping{std::chrono::duration_cast<std::chrono::milliseconds>(now).count()}});
    }, interval);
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
  // One connection may report its end twice, as a Disconnected message and then a socket close;
  // the listener hears of it once.
  if (!channel) return;
  channel.reset();
  const uint64_t closed = ++generation;
  const bool wasConnected = connected;
  connected = false;
  // State is already reset, so the listener may call Connect or Disconnect from here; either
  // changes the generation and so voids the retry set below.
  if (listener) listener->OnDisconnected(cause);
  // A lost link (a connection that was up, or an attempt that found no way through) is tried
  // again; a close either side chose is not.
  const bool lostLink = cause == NetIo::kSilentLinkReason || cause.rfind("connection lost", 0) == 0 ||
                        (!wasConnected && cause.rfind("cannot reach the server", 0) == 0);
  if (!lostLink || token.empty()) return;
  const int pause = retryMs;
  // Successive failures wait 1000, 2000, 4000, 8000, 16000 and then 16000 ms each time.
  retryMs = std::min(retryMs * 2, kLongestRetryMs);
  io->After(pause, [this, closed] {
    if (generation == closed && !channel) Open();
  });
}

}  // namespace services::net
