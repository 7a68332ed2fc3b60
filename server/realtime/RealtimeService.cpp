#include "server/realtime/RealtimeService.h"

#include "server/realtime/RealtimeSession.h"

namespace ludo::server {

RealtimeService::RealtimeService(const TokenSigner& signer, std::int64_t idleTimeoutMs, EventLimits events,
                                 ClockFn clock)
    : signer_(signer), idleTimeoutMs_(idleTimeoutMs), events_(events), clock_(std::move(clock)) {}

void RealtimeService::EnableReferee(Scheduler& scheduler, MatchSettlement& settlement, Store* store,
                                    RefereeSettings settings) {
  std::lock_guard lock(mutex_);
  referee_ = RefereeServices{&scheduler, &mutex_, &settlement, store, settings};
}

std::unique_ptr<ConnectionHandler> RealtimeService::OnOpen(std::shared_ptr<Connection> connection) {
  ++connections_;
  return std::make_unique<RealtimeSession>(*this, std::move(connection));
}

}  // namespace ludo::server
