#pragma once
// The realtime rooms' figures on /metrics, named once here.
#include "server/metrics/MetricsRegistry.h"

namespace ludo::server::realtime_metrics {

/// Events members raised (before any check).
inline metrics::Counter& EventsIn() {
  static auto& c = metrics::MetricsRegistry::Default().GetCounter("ludo_events_in_total", "Events members raised");
  return c;
}
/// Copies of room messages (events and room changes) queued for members.
inline metrics::Counter& MessagesOut() {
  static auto& c = metrics::MetricsRegistry::Default().GetCounter(
      "ludo_events_out_total", "Copies of room messages (events and room changes) queued for members");
  return c;
}
/// Events not relayed, by reason: "rate" (too fast), "flood" (the sender was disconnected),
/// "referee" (the match's referee refused it), "no_room" (the sender is at no table).
inline metrics::Counter& EventsRefused(const char* reason) {
  return metrics::MetricsRegistry::Default().GetCounter("ludo_events_refused_total", "Events not relayed, by reason",
                                                        {{"reason", reason}});
}
/// From an event's arrival to its copies queued (or its answer), the referee's check included.
inline metrics::Histogram& RelayLatency() {
  static auto& h = metrics::MetricsRegistry::Default().GetHistogram(
      "ludo_relay_latency_seconds", "From an event's arrival to its copies queued for the room, checks included");
  return h;
}

}  // namespace ludo::server::realtime_metrics
