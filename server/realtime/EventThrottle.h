#pragma once
// Events per member per second in a room: a member who sends faster is slowed (the events over
// the rate are refused and not relayed) and, if it keeps flooding, disconnected. The readers of
// the room never see the flood, so a slow reader is not dropped for someone else's traffic.
#include "server/net/RateLimiter.h"

namespace ludo::server {

class EventThrottle {
 public:
  enum class Verdict { Relay, Refuse, Disconnect };
  /// rate: events a second with bursts; after floodLimit refusals in a row the sender goes.
  EventThrottle(Rate rate, int floodLimit) : rate_(rate), floodLimit_(floodLimit) {}
  /// One event at `now`; retryAfter says when the next one will be relayed after a refusal.
  Verdict Admit(Millis now, Millis* retryAfter);

 private:
  Rate rate_;
  int floodLimit_;
  TokenBucket bucket_;
  int refusedInARow_ = 0;
};

}  // namespace ludo::server
