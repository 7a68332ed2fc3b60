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
/// Events not relayed, by reason (each looked up once: the lookup takes the registry's lock).
inline metrics::Counter& EventsRefused(const char* reason) {
  return metrics::MetricsRegistry::Default().GetCounter("ludo_events_refused_total", "Events not relayed, by reason",
                                                        {{"reason", reason}});
}
/// Too fast for the sender's rate.
inline metrics::Counter& EventsRefusedRate() {
  static auto& c = EventsRefused("rate");
  return c;
}
/// Too fast for too long: the sender was disconnected.
inline metrics::Counter& EventsRefusedFlood() {
  static auto& c = EventsRefused("flood");
  return c;
}
/// Refused by the match's referee.
inline metrics::Counter& EventsRefusedReferee() {
  static auto& c = EventsRefused("referee");
  return c;
}
/// The sender is at no table.
inline metrics::Counter& EventsRefusedNoRoom() {
  static auto& c = EventsRefused("no_room");
  return c;
}
/// From an event's arrival to its copies queued (or its answer), the referee's check included.
inline metrics::Histogram& RelayLatency() {
  static auto& h = metrics::MetricsRegistry::Default().GetHistogram(
      "ludo_relay_latency_seconds", "From an event's arrival to its copies queued for the room, checks included");
  return h;
}

}  // namespace ludo::server::realtime_metrics
