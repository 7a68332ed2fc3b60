#include "server/realtime/RealtimeService.h"

#include <string>
#include <vector>

#include "server/realtime/RealtimeSession.h"

namespace ludo::server {

RealtimeService::RealtimeService(const TokenSigner& signer, std::int64_t idleTimeoutMs, EventLimits events,
                                 ClockFn clock)
    : signer_(signer), idleTimeoutMs_(idleTimeoutMs), events_(events), clock_(std::move(clock)) {}

void RealtimeService::EnableReferee(Scheduler& scheduler, MatchSettlement& settlement, Store* store,
                                    RefereeSettings settings) {
  std::lock_guard lock(mutex_);
  referee_ = RefereeServices{&scheduler, &mutex_, &settlement, store, settings, {}};
  referee_->forgetIfEmpty = [this](const std::string& name) {
    if (Room* room = rooms_.Find(name); room != nullptr && room->Deserted()) rooms_.Remove(name);
  };
}

void RealtimeService::OnShutdown() {
  std::lock_guard lock(mutex_);
  shuttingDown_ = true;
  // Rooms that only hold seats for dropped players have no connection pointing at them.
  std::vector<std::string> held;
  rooms_.ForEach([&held](Room& room) {
    if (room.ActiveCount() == 0) held.push_back(room.name());
  });
  for (const auto& name : held) rooms_.Remove(name);
}

std::unique_ptr<ConnectionHandler> RealtimeService::OnOpen(std::shared_ptr<Connection> connection) {
  ++connections_;
  return std::make_unique<RealtimeSession>(*this, std::move(connection));
}

}  // namespace ludo::server
