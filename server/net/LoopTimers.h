#pragma once
// Room timers on the network loop that runs the room: one steady timer a room, on the loop of the
// network thread that made it, waiting for the earliest of its slots. Arming a slot later than
// the wait (a seat's clock pushed back at each step) only writes the slot's time; arming it earlier
// moves the one timer. No thread of its own, no lock but the room's, no allocation per arm.
#include "server/core/RoomTimers.h"

namespace boost::asio {
class io_context;
}

namespace ludo::server {

/// Marks the calling thread as the one that runs `loop` (each network thread, before it runs);
/// null unmarks it.
void RunsLoop(boost::asio::io_context* loop);

/// Timers on the calling thread's network loop; on a thread that runs none, on `fallback`'s calls.
RoomTimerSource LoopTimerSource(Scheduler& fallback);

}  // namespace ludo::server
