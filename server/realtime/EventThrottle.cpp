/*
 * Spends one token per event; a relayed event clears the refusal count, so only unbroken refusals
 * disconnect.
 */
#include "server/realtime/EventThrottle.h"

namespace ludo::server {

EventThrottle::Verdict EventThrottle::Admit(Millis now, Millis* retryAfter) {
  if (bucket_.Take(now, rate_, retryAfter)) {
    refusedInARow_ = 0;
    return Verdict::Relay;
  }
  return ++refusedInARow_ > floodLimit_ ? Verdict::Disconnect : Verdict::Refuse;
}

}  // namespace ludo::server
