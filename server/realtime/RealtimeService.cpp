#include "server/realtime/RealtimeService.h"

#include <string>
#include <vector>

#include "server/realtime/RealtimeSession.h"
#include "server/referee/Referee.h"

namespace ludo::server {

RealtimeService::RealtimeService(const TokenSigner& signer, std::int64_t idleTimeoutMs, EventLimits events,
                                 ClockFn clock)
    : signer_(signer),
      idleTimeoutMs_(idleTimeoutMs),
      events_(events),
      clock_(std::move(clock)),
      resyncs_(std::make_unique<KeyedRateLimiter>(sessionLimits_.resyncPerSeat, clock_)) {}

void RealtimeService::UseSessionLimits(const SessionLimits& limits) {
  std::lock_guard lock(mutex_);
  sessionLimits_ = limits;
  resyncs_ = std::make_unique<KeyedRateLimiter>(limits.resyncPerSeat, clock_);
}

bool RealtimeService::HasRoomFor(const std::string& userId, const std::string& deviceKeyHash) const {
  auto [first, last] = sessions_.equal_range(userId);
  int others = 0;
  for (auto it = first; it != last; ++it)
    if (deviceKeyHash.empty() || it->second->deviceKeyHash_ != deviceKeyHash) ++others;
  return others < sessionLimits_.socketsPerAccount;
}

bool RealtimeService::TakeResync(const std::string& userId, const std::string& room, Millis* retryAfter) {
  return resyncs_->Take(userId + '\n' + room, retryAfter);
}

void RealtimeService::EnableReferee(Scheduler& scheduler, MatchSettlement& settlement, Store* store,
                                    RefereeSettings settings) {
  std::lock_guard lock(mutex_);
  settings.seatLosses = &seatLosses_;
  referee_ = RefereeServices{&scheduler, &mutex_, &settlement, store, settings, {}};
  referee_->forgetIfEmpty = [this](const std::string& name) {
    if (Room* room = rooms_.Find(name); room != nullptr && room->Deserted()) rooms_.Remove(name);
  };
}

void RealtimeService::RefuseNewTables(const std::string& why, const std::string& notice) {
  std::lock_guard lock(mutex_);
  refusingTables_ = why;
  // The other nodes send no new tables here from now on, not from the next heartbeat.
  if (directory_ != nullptr) directory_->Holding(rooms_.size(), false);
  if (notice.empty()) return;
  auto text = std::make_shared<const std::string>(protocol::realtime::Encode(
      protocol::realtime::ServerNotice{std::string(protocol::realtime::kNoticeDraining), notice}));
  for (auto& [user, session] : sessions_)
    if (session->connection_) session->connection_->Send(text);
}

void RealtimeService::AcceptNewTables() {
  std::lock_guard lock(mutex_);
  refusingTables_.clear();
  if (directory_ != nullptr) directory_->Holding(rooms_.size(), true);
}

std::size_t RealtimeService::RunningMatches() {
  std::lock_guard lock(mutex_);
  std::size_t running = 0;
  rooms_.ForEach([&running](Room& room) {
    if (Referee* referee = room.referee(); referee != nullptr && !referee->Finished()) ++running;
  });
  return running;
}

RealtimeService::RoomCounts RealtimeService::CountRooms() {
  std::lock_guard lock(mutex_);
  RoomCounts counts;
  rooms_.ForEach([&counts](Room& room) {
    Referee* referee = room.referee();
    ++(referee == nullptr ? counts.waiting : referee->Finished() ? counts.over : counts.playing);
  });
  return counts;
}

bool RealtimeService::InPlay(const std::string& matchId) {
  std::lock_guard lock(mutex_);
  bool found = false;
  rooms_.ForEach([&](Room& room) {
    if (Referee* referee = room.referee(); referee != nullptr && !referee->Finished())
      found = found || referee->Seats().matchId == matchId;
  });
  return found;
}

int RealtimeService::StopRunningMatches(const std::string& why, const std::string& notice) {
  std::lock_guard lock(mutex_);
  int stopped = 0;
  rooms_.ForEach([&](Room& room) {
    if (Referee* referee = room.referee(); referee != nullptr && !referee->Over()) {
      referee->Abort(why, notice);
      ++stopped;
    }
  });
  return stopped;
}

void RealtimeService::SetEpoch(std::int64_t epoch) {
  std::lock_guard lock(mutex_);
  if (referee_) referee_->settings.epoch = epoch;
}

void RealtimeService::OnShutdown() {
  std::lock_guard lock(mutex_);
  shuttingDown_ = true;
  // A match still running when the server stops is not played out, and no one wins it by staying
  // connected: its stakes go back (a drain lets the matches end first).
  rooms_.ForEach([](Room& room) {
    if (Referee* referee = room.referee(); referee != nullptr && !referee->Over())
      referee->Abort("the server stopped before the match ended",
                     "This server stopped before your match ended: the stakes are being returned");
  });
  // Rooms that only hold seats for dropped players have no connection pointing at them.
  std::vector<std::string> held;
  rooms_.ForEach([&held](Room& room) {
    if (room.ActiveCount() == 0) held.push_back(room.name());
  });
  for (const auto& name : held) rooms_.Remove(name);
}

void RealtimeService::UseDirectory(RoomDirectory& directory) {
  std::lock_guard lock(mutex_);
  directory_ = &directory;
  rooms_.UseDirectory(&directory);
}

RoomEntry RealtimeService::EntryOf(const Room& room) {
  RoomEntry e;
  e.name = room.name();
  e.matchKey = room.matchKey();
  e.members = room.MemberCount();
  e.maxPlayers = room.maxPlayers();
  // A full table leaves join-random's index, so a search looks only at tables with a seat.
  e.findable =
      room.randomSearchable() && room.isOpen() && room.isVisible() && !room.IsFull() && !room.matchKey().empty();
  e.joinable = room.isOpen();
  if (auto terms = TermsOf(room.props()); terms && terms->isPrivate) e.stake = terms->stake;
  return e;
}

std::optional<TableTerms> RealtimeService::PrivateRoomTerms(const std::string& name, const std::string& member) {
  std::lock_guard lock(mutex_);
  Room* room = rooms_.Find(name);
  if (room == nullptr || room->FindByUser(member) == nullptr) return std::nullopt;
  auto terms = TermsOf(room->props());
  if (!terms || !terms->isPrivate) return std::nullopt;
  return terms;
}

void RealtimeService::Listed(const Room& room) {
  if (directory_ != nullptr) directory_->Publish({EntryOf(room)});
}

void RealtimeService::RefreshDirectory() {
  // Under the rooms' lock, so no seat taken meanwhile is written over with an older count.
  std::lock_guard lock(mutex_);
  if (directory_ == nullptr) return;
  std::vector<RoomEntry> entries;
  rooms_.ForEach([&entries](Room& room) { entries.push_back(EntryOf(room)); });
  directory_->Publish(entries);
  directory_->Holding(entries.size(), refusingTables_.empty());
}

void RealtimeService::AddSession(RealtimeSession& session) {
  if (!session.deviceKeyHash_.empty()) {
    auto [first, last] = sessions_.equal_range(session.userId_);
    // Replace erases its session from sessions_, which would invalidate the iterator of this walk,
    // so the matches are collected first.
    std::vector<RealtimeSession*> same;
    for (auto it = first; it != last; ++it)
      if (it->second != &session && it->second->deviceKeyHash_ == session.deviceKeyHash_) same.push_back(it->second);
    for (RealtimeSession* old : same) old->Replace();
  }
  sessions_.emplace(session.userId_, &session);
  session.listed_ = true;
}

void RealtimeService::EndSessionsOf(const std::string& account) {
  std::lock_guard lock(mutex_);
  auto [first, last] = sessions_.equal_range(account);
  std::vector<RealtimeSession*> open;
  for (auto it = first; it != last; ++it) open.push_back(it->second);
  for (RealtimeSession* session : open) session->SignedOut();
}

// Must be asked before AddSession, which would already have replaced the connection that came back
// first.
bool RealtimeService::Returned(const std::string& userId, const std::string& deviceKeyHash,
                               const std::string& resumeId) const {
  auto [first, last] = sessions_.equal_range(userId);
  for (auto it = first; it != last; ++it)
    if (it->second->deviceKeyHash_ == deviceKeyHash && it->second->resumeId_ == resumeId) return true;
  return false;
}

bool RealtimeService::ProbedLately(const std::string& userId, const std::string& deviceKeyHash) const {
  const Millis now = clock_();
  auto [first, last] = sessions_.equal_range(userId);
  for (auto it = first; it != last; ++it)
    if (it->second->deviceKeyHash_ == deviceKeyHash && it->second->probedAt_ &&
        now - *it->second->probedAt_ < kProbeHoldMs)
      return true;
  return false;
}

void RealtimeService::RemoveSession(RealtimeSession& session) {
  // A replaced session is removed once by Replace and again when its connection closes; the flag
  // makes the second call do nothing.
  if (!session.listed_) return;
  session.listed_ = false;
  auto [first, last] = sessions_.equal_range(session.userId_);
  for (auto it = first; it != last; ++it)
    if (it->second == &session) {
      sessions_.erase(it);
      return;
    }
}

std::unique_ptr<ConnectionHandler> RealtimeService::OnOpen(std::shared_ptr<Connection> connection) {
  ++connections_;
  auto session = std::make_unique<RealtimeSession>(*this, std::move(connection));
  // Locks mutex_ itself, and may sign the session in and rejoin its room before any message
  // arrives.
  session->ResumeFromHandshake();
  return session;
}

}  // namespace ludo::server
