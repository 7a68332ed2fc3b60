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

#include "server/context/SessionRevocations.h"
#include "server/core/TokenSigner.h"
#include "server/net/Connection.h"
#include "server/net/RateLimiter.h"
#include "server/realtime/RoomRegistry.h"
#include "server/referee/SeatLosses.h"
#include "server/referee/TableTerms.h"

namespace ludo::server {

class RealtimeSession;

/// How fast one member may raise events in a room (see EventThrottle).
struct EventLimits {
  Rate perMember{20, 40};
  int floodLimit = 200;  ///< refused events in a row before the sender is disconnected
};

/// The bounds of one account's connections and of what a seat may ask for again.
struct SessionLimits {
  int socketsPerAccount = 4;  ///< open, authenticated connections of one account (a few devices)
  Rate resyncPerSeat{2, 5};   ///< resyncMatch answers one seat gets (each is a whole snapshot)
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

  /// Takes no new table from now on (creating a room, joining one, a random table answer
  /// `Draining` with `why`); every connection hears `notice` (unless empty). The matches running
  /// play on.
  void RefuseNewTables(const std::string& why, const std::string& notice);
  /// Takes new tables again (a node that took a new cluster lease).
  void AcceptNewTables();
  /// Matches seated whose players have not yet heard how they ended.
  std::size_t RunningMatches();
  /// Rooms by state: waiting for their match (or unrefereed), playing, over (the players heard the end).
  struct RoomCounts {
    std::size_t waiting = 0, playing = 0, over = 0;
  };
  RoomCounts CountRooms();
  /// True while this service referees the match and its players have not heard how it ended.
  bool InPlay(const std::string& matchId);
  /// Ends every running match without a result: the players hear `notice` and the stakes go back
  /// (the drain's limit, a lost lease). The number of matches stopped.
  int StopRunningMatches(const std::string& why, const std::string& notice);
  /// The cluster lease's epoch that matches seated from now on carry.
  void SetEpoch(std::int64_t epoch);

  /// Open connections (for the health page and tests).
  std::size_t ConnectionCount() const { return connections_.load(); }
  /// Takes part in a cluster: rooms of other nodes are found in the directory, this node's are
  /// listed there. The directory must outlive this service.
  void UseDirectory(RoomDirectory& directory);
  /// Writes every room's entry to the directory (the cluster's heartbeat calls it).
  void RefreshDirectory();
  /// The terms of the private room `name` of this node while `member` is in it; nothing otherwise
  /// (an invitation names the room its sender made). Takes the rooms' lock.
  std::optional<TableTerms> PrivateRoomTerms(const std::string& name, const std::string& member);
  /// Replaces the default session limits (before the first connection).
  void UseSessionLimits(const SessionLimits& limits);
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
  /// Whether a connection of this device answered a return's probe within kProbeHoldMs.
  bool ProbedLately(const std::string& userId, const std::string& deviceKeyHash) const;
  /// How long after answering a device's probe on its old connection the service refuses that
  /// device's returns on new ones: the device ends its return on the old connection when the answer
  /// comes, and an attempt it sent before may still arrive after it.
  static constexpr Millis kProbeHoldMs{1000};
  void RemoveSession(RealtimeSession& session);
  /// Whether a new session of this account and device key fits the account's cap (a session of
  /// the same device key is replaced, so it does not count).
  bool HasRoomFor(const std::string& userId, const std::string& deviceKeyHash) const;
  /// Takes one resync of the seat; false with the wait in retryAfter when it must wait.
  bool TakeResync(const std::string& userId, const std::string& room, Millis* retryAfter);
  const TokenSigner& signer_;
  const SessionRevocations* revocations_ = nullptr;
  std::int64_t idleTimeoutMs_;
  EventLimits events_;
  ClockFn clock_;
  std::mutex mutex_;  ///< guards rooms_ and every Room
  RoomRegistry rooms_;
  std::multimap<std::string, RealtimeSession*> sessions_;  ///< authenticated sessions by account id
  std::optional<RefereeServices> referee_;
  SeatLosses seatLosses_;  ///< guarded by mutex_
  RoomDirectory* directory_ = nullptr;
  std::atomic<std::size_t> connections_{0};
  bool shuttingDown_ = false;  ///< guarded by mutex_
  SessionLimits sessionLimits_;
  std::unique_ptr<KeyedRateLimiter> resyncs_;
  std::string refusingTables_;  ///< guarded by mutex_: why no new table is taken; empty: taken
};

}  // namespace ludo::server
