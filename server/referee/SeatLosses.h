#pragma once
// What became of the seats the server gave up while their devices were away (the hold passed, or
// the match ended meanwhile), kept by account until its next sign-in hears it (`seatLost`). Bounded
// in count and in age: an account that never comes back costs nothing for long. Guarded by the
// realtime service's lock (the referees and the sessions both run under it).
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

#include "protocol/MatchMessages.h"
#include "server/core/Scheduler.h"

namespace ludo::server {

class SeatLosses {
 public:
  using Millis = Scheduler::Millis;
  SeatLosses(std::size_t capacity = 4096, Millis keepFor = Millis{3600 * 1000})
      : capacity_(capacity), keepFor_(keepFor) {}

  /// Keeps (or replaces) the account's lost seat, seen at `now`.
  void Put(const std::string& userId, protocol::realtime::SeatLost lost, Millis now);
  /// The account's lost seat, if one is kept and not too old; it is told once, so it goes.
  std::optional<protocol::realtime::SeatLost> Take(const std::string& userId, Millis now);
  std::size_t size() const { return kept_.size(); }

 private:
  struct Kept {
    protocol::realtime::SeatLost lost;
    Millis at{0};
  };
  void Prune(Millis now);
  std::size_t capacity_;
  Millis keepFor_;
  std::unordered_map<std::string, Kept> kept_;
  std::deque<std::pair<std::string, Millis>> order_;  ///< (account, when put), oldest first
};

}  // namespace ludo::server
