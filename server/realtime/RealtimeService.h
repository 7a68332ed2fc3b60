#pragma once
// The realtime rooms service: authenticates each WebSocket with a backend-issued token, then runs
// the lobby, matchmaking, rooms and event relay. Connections may live on several network threads;
// one mutex serialises the rooms, so every room sees one order of joins, leaves and events.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/core/SessionRevocations.h"
#include "server/core/TokenSigner.h"
#include "server/net/Connection.h"
#include "server/net/RateLimiter.h"
#include "server/realtime/RoomRegistry.h"

namespace ludo::server {

class RealtimeSession;

/// How fast one member may raise events in a room (see EventThrottle).
struct EventLimits {
  Rate perMember{20, 40};
  int floodLimit = 200;  ///< refused events in a row before the sender is disconnected
};

class RealtimeService final : public WsService {
 public:
  /// idleTimeoutMs is told to clients so they know how often to ping.
  RealtimeService(const TokenSigner& signer, std::int64_t idleTimeoutMs, EventLimits events = {},
                  ClockFn clock = SteadyClock());
  /// Referees every match room from now on: its seats fixed at its close, its dice drawn and its
  /// events checked (docs/REFEREE.md). The services must outlive this service.
  void EnableReferee(Scheduler& scheduler, MatchSettlement& settlement, Store* store, RefereeSettings settings);
  std::unique_ptr<ConnectionHandler> OnOpen(std::shared_ptr<Connection> connection) override;
  /// The server stops: kept seats end now, while the workers that record them still run, and the
  /// connections closing from here on leave their rooms for good.
  void OnShutdown() override;

  /// Open connections (for the health page and tests).
  std::size_t ConnectionCount() const { return connections_.load(); }
  /// Takes part in a cluster: rooms of other nodes are found in the directory, this node's are
  /// listed there. The directory must outlive this service.
  void UseDirectory(RoomDirectory& directory);
  /// Writes every room's entry to the directory (the cluster's heartbeat calls it).
  void RefreshDirectory();
  /// Tokens ended by a password reset are refused (none are without this).
  void UseRevocations(const SessionRevocations& revocations) { revocations_ = &revocations; }
  /// A password reset of the account: its open connections are closed ("SignedOut").
  void EndSessionsOf(const std::string& account);

 private:
  friend class RealtimeSession;
  /// The room's line in the directory.
  static RoomEntry EntryOf(const Room& room);
  /// Tells the directory of the room's change (nothing on a single server).
  void Listed(const Room& room);
  /// An authenticated session of an account comes and goes (under mutex_). Adding one first
  /// replaces the account's other sessions that carry the same device key.
  void AddSession(RealtimeSession& session);
  /// Whether a session of this account and device key already came in for this return.
  bool Returned(const std::string& userId, const std::string& deviceKeyHash, const std::string& resumeId) const;
  void RemoveSession(RealtimeSession& session);
  const TokenSigner& signer_;
  const SessionRevocations* revocations_ = nullptr;
  std::int64_t idleTimeoutMs_;
  EventLimits events_;
  ClockFn clock_;
  std::mutex mutex_;  ///< guards rooms_ and every Room
  RoomRegistry rooms_;
  std::multimap<std::string, RealtimeSession*> sessions_;  ///< authenticated sessions by account id
  std::optional<RefereeServices> referee_;
  RoomDirectory* directory_ = nullptr;
  std::atomic<std::size_t> connections_{0};
  bool shuttingDown_ = false;  ///< guarded by mutex_
};

}  // namespace ludo::server
