#pragma once
// The realtime rooms service: authenticates each WebSocket with a backend-issued token, then runs
// the lobby, matchmaking, rooms and event relay. Network thread only.
#include <cstdint>
#include <memory>

#include "server/core/TokenSigner.h"
#include "server/net/Connection.h"
#include "server/realtime/RoomRegistry.h"

namespace ludo::server {

class RealtimeSession;

class RealtimeService final : public WsService {
 public:
  /// idleTimeoutMs is told to clients so they know how often to ping.
  RealtimeService(const TokenSigner& signer, std::int64_t idleTimeoutMs);
  std::unique_ptr<ConnectionHandler> OnOpen(std::shared_ptr<Connection> connection) override;

  /// Rooms currently open (for the health page and tests).
  std::size_t RoomCount() const { return rooms_.size(); }
  std::size_t ConnectionCount() const { return connections_; }

 private:
  friend class RealtimeSession;
  const TokenSigner& signer_;
  std::int64_t idleTimeoutMs_;
  RoomRegistry rooms_;
  std::size_t connections_ = 0;
};

}  // namespace ludo::server
