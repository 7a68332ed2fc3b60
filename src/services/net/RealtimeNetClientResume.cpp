// Taking a seat back after a lost link without ending the session: new connections are tried
// beside the silent one, the first that the service seats becomes the connection, and the match's
// snapshot brings the board back in step.
#include <random>

#include "engine/Log.h"
#include "protocol/RealtimeMessages.h"
#include "services/net/LinkRules.h"
#include "services/net/RealtimeNetClient.h"

namespace services::net {

namespace rt = ludo::protocol::realtime;

namespace {

std::string NewResumeId() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device device;
  std::string id;
  for (int i = 0; i < 24; ++i) id += kDigits[device() % 16];
  return id;
}

}  // namespace

bool RealtimeNetClient::Resumable(const std::string& cause) const {
  // Only a link that failed: a close the service chose (its idle limit, a shutdown, a newer
  // connection elsewhere) is not undone by connecting again.
  const bool lostLink = close_cause::IsLostLink(cause);
  // A connection of a return this client called off (its old one spoke again meanwhile) may still
  // have reached the service and taken the seat from the old one.
  const bool ownReturn = cause == "Replaced" && resumeEndedMs >= 0 && io->NowMs() - resumeEndedMs < kResumeLimitMs;
  return (lostLink || ownReturn) && state == RealtimeLinkState::InRoom && refereed && !sessionToken.empty() &&
         !deviceKey.empty();
}

bool RealtimeNetClient::ResumeInstead(const std::string& cause) {
  if (state == RealtimeLinkState::Returning) {
    if (!resume.adopted) {
      // The silent connection gave up while new ones are being tried: they go on.
      channel.reset();
      channelId = 0;
      return true;
    }
    // The new connection was lost too before it had the seat: try again, within the same limit.
    if (close_cause::IsLostLink(cause)) {
      channel.reset();
      channelId = 0;
      resume.adopted = false;
      resume.signedIn = false;
      OpenAttempt();
      return true;
    }
    // Any other close of the new connection ends the session (HandleClosed), and the return with it.
    resumeEndedMs = io->NowMs();
    return false;
  }
  if (!Resumable(cause)) return false;
  channel.reset();
  channelId = 0;
  StartResume(cause);
  return true;
}

void RealtimeNetClient::StartResume(const std::string& cause) {
  Become(RealtimeLinkState::Returning);
  resume = Resume{};
  resume.room = room.name;
  resume.cause = cause;
  resume.id = NewResumeId();
  resume.startedMs = io->NowMs();
  engine::Log::Info("Realtime: the link to the server is lost (" + cause +
                    "); taking the seat back on a new connection");
  Notify([](RealtimeListener& l) { l.OnConnectionInterrupted(); });
  OpenAttempt();
  ArmWatch();
}

void RealtimeNetClient::OpenAttempt() {
  if (state != RealtimeLinkState::Returning || resume.attempts.size() >= kMaxAttempts) return;
  const uint64_t id = ++nextChannelId;
  WsHandlers handlers;
  handlers.onOpen = [this, id] { AttemptOpened(id); };
  handlers.onText = [this, id](std::string text) {
    if (id == channelId)
      Heard(text);
    else
      AttemptText(id, text);
  };
  handlers.onClosed = [this, id](std::string reason) {
    if (id == channelId)
      HandleClosed(reason);
    else
      AttemptClosed(id, reason);
  };
  std::map<std::string, std::string> headers;
  if (io->UpgradeHeaders()) {
    using Resume = rt::HandshakeResume;
    headers[std::string(Resume::kAuthorization)] = std::string(Resume::kBearer) + sessionToken;
    headers[std::string(Resume::kDeviceKey)] = deviceKey;
    headers[std::string(Resume::kRejoinRoom)] = resume.room;
    headers[std::string(Resume::kResume)] = resume.id;
    headers[std::string(Resume::kVersion)] = std::to_string(rt::kProtocolVersion);
  }
  resume.lastAttemptMs = io->NowMs();
  resume.attempts[id] = io->OpenWebSocket(address, path, std::move(handlers), headers);
}

void RealtimeNetClient::AttemptOpened(uint64_t id) {
  if (state != RealtimeLinkState::Returning || !resume.attempts.count(id)) return;
  resume.open.insert(id);
  if (io->UpgradeHeaders()) return;  // the service answers the handshake's headers on its own
  // Without headers the attempt asks in its first frames, and only one attempt may ask.
  if (resume.adopted) return resume.attempts.at(id)->Close();
  Adopt(id);
  rt::Auth auth;
  auth.token = sessionToken;
  auth.username = nickName;
  auth.userId = nickName;
  auth.deviceKey = deviceKey;
  auth.version = rt::kProtocolVersion;
  auth.resume = resume.id;  // the service seats only the first connection of a return, as with headers
  channel->Send(rt::Encode(rt::Request{auth}));
  channel->Send(rt::Encode(rt::Request{rt::RejoinRoom{resume.room}}));
}

void RealtimeNetClient::AttemptText(uint64_t id, const std::string& text) {
  if (state != RealtimeLinkState::Returning || !resume.attempts.count(id)) return;
  auto decoded = rt::DecodeServerMessage(text);
  if (decoded && std::holds_alternative<rt::AuthOk>(*decoded)) {
    // The service seated this attempt: it is the connection from now on.
    Adopt(id);
    return Heard(text);
  }
  if (decoded)
    if (const auto* error = std::get_if<rt::ErrorMessage>(&*decoded); error && error->op == rt::Auth::kOp) {
      // Another attempt of this return was first; any other refusal ends the return.
      if (error->code != ludo::protocol::ErrorCode::WrongState)
        return FailResume("the service refused it: " + error->message);
    }
  resume.attempts.at(id)->Close();
}

void RealtimeNetClient::AttemptClosed(uint64_t id, const std::string& reason) {
  if (state != RealtimeLinkState::Returning || !resume.attempts.erase(id)) return;
  resume.open.erase(id);
  // The link works but no server listens there (it stopped): the seat cannot come back this way.
  if (close_cause::IsRefused(reason) && ++resume.refusals >= kRefusalsToGiveUp)
    FailResume("the server refuses connections: " + reason);
}

void RealtimeNetClient::Adopt(uint64_t id) {
  auto attempt = resume.attempts.at(id);
  resume.attempts.erase(id);
  CloseAttempts();
  if (channel) {
    retired = std::move(channel);
    retired->Close();
  }
  channel = std::move(attempt);
  channelId = id;
  resume.signedIn = false;
  resume.adopted = true;
}

void RealtimeNetClient::CloseAttempts() {
  auto attempts = std::move(resume.attempts);
  resume.attempts.clear();
  resume.open.clear();
  for (auto& [id, attempt] : attempts) attempt->Close();
}

void RealtimeNetClient::FailResume(const std::string& why) {
  engine::Log::Info("Realtime: the seat could not be taken back on a new connection (" + why + ")");
  std::string cause = state == RealtimeLinkState::Returning ? resume.cause : std::string(NetIo::kSilentLinkReason);
  resumeEndedMs = io->NowMs();
  if (channel) {
    retired = std::move(channel);
    retired->Close();
  }
  EndSession(cause);
}

void RealtimeNetClient::ProbeOldConnection() {
  if (!channel || state != RealtimeLinkState::Returning) return;
  const double now = io->NowMs();
  // One probe at a time, again after a second without its answer (the first may have been sent
  // into the dead way up).
  if (resume.probe && now - resume.probeSentMs < 1000) return;
  resume.probe = --lastProbe;  // negative: never a keep-alive's time
  resume.probeSentMs = now;
  channel->Send(rt::Encode(rt::Request{rt::Ping{*resume.probe}}));
}

void RealtimeNetClient::BackOnOldConnection() {
  engine::Log::Info("Realtime: the link is back on the same connection (the server answered it)");
  Become(RealtimeLinkState::InRoom);
  resumeEndedMs = io->NowMs();
  if (leaveWhenBack != Leave::No) LeaveRoom(leaveWhenBack == Leave::Inactive);
  Notify([](RealtimeListener& l) { l.OnConnectionRestored(false); });
}

void RealtimeNetClient::ArmWatch() {
  if (watchArmed) return;
  watchArmed = true;
  io->After(kWatchEveryMs, [this] { Watch(); });
}

void RealtimeNetClient::Watch() {
  watchArmed = false;
  const double now = io->NowMs();
  if (state == RealtimeLinkState::Returning) {
    if (now - resume.startedMs > kResumeLimitMs) return FailResume("no new connection had the seat back in time");
    if (!resume.adopted && now - resume.lastAttemptMs >= kAttemptEveryMs) OpenAttempt();
  } else if (channel && state == RealtimeLinkState::InRoom && refereed && now - lastHeardMs > kQuietMs &&
             Resumable(NetIo::kSilentLinkReason)) {
    // The old connection stays open beside the new attempts: if it speaks first, nothing was lost.
    StartResume(NetIo::kSilentLinkReason);
  }
  // Nothing to watch in the lobby or at a plain table: the loop is not woken for nothing.
  if (state == RealtimeLinkState::Returning || (channel && state == RealtimeLinkState::InRoom && refereed)) ArmWatch();
}

}  // namespace services::net
