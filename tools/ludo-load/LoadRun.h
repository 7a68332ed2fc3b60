#pragma once
// One load run: many guests signed in through the backend as the game signs in, held on realtime
// connections that keep alive at the game's cadence, seated four to a room and driven at a chosen
// rate of events. Plain rooms relay raised events; refereed rooms play whole matches turn by turn
// (a roll the server answers, the move the rules core picks, the hand-over) and start the next
// match when one ends. Every frame is decoded with the protocol's codec and counted by kind.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ludo::load {

struct LoadOptions {
  std::string host = "127.0.0.1";
  int port = 0;
  int clients = 1000;         ///< connections to hold (at least 4 * rooms)
  int rooms = 100;            ///< four-player rooms that play
  int eventsPerSecond = 800;  ///< steps (or raised events) asked for per second over all rooms
  long seconds = 5;           ///< length of the measured phase; as long as asked
  int serverPid = 0;          ///< when known, the server's memory, CPU and syscalls are read from /proc
  int threads = 0;            ///< client threads, each its own loop and share of the rooms; 0: one a core
  /// The client loops never sleep (each takes its core whole): no wake-up stands between a frame
  /// and its client, so the figures hold less of this tool.
  bool busyPoll = false;
  int progressSeconds = 5;  ///< a progress line on stderr this often (0: none)
  /// Rooms are private match rooms (stake 1, Classic), closed once full: the server referees them
  /// and the clients play their turns.
  bool refereed = false;
  /// The nodes of a cluster ("HOST", port): connections are spread over them in turn. Empty:
  /// host and port only.
  std::vector<std::pair<std::string, int>> nodes;
  /// Tables are found by join-random (following the server to another node when it says so) and
  /// the time from asking to sitting at a table is measured; `rooms` is then not used.
  bool randomTables = false;
};

/// What a run measured.
struct LoadReport {
  long held = 0;  ///< connections signed in and authenticated
  long signInFailures = 0;
  long inRooms = 0;
  long eventsSent = 0;     ///< steps or raised events sent in the measured phase
  long rollsAnswered = 0;  ///< roll requests the server answered (refereed)
  long moves = 0;          ///< pawn moves made (refereed)
  long handOvers = 0;
  long matchesEnded = 0;
  long deliveries = 0;  ///< events heard in the measured phase
  long deliveriesExpected = 0;
  long errors = 0;      ///< error frames heard
  long mismatches = 0;  ///< match steps heard that the rules core refused
  long unknownFrames = 0;
  long malformedFrames = 0;
  long pings = 0, pongs = 0;
  long framesIn = 0, framesOut = 0;  ///< frames heard and sent in the measured phase
  double seconds = 0;
  double answerP50Us = 0, answerP99Us = 0, answerP999Us = 0;        ///< roll request to the server's roll
  double deliveryP50Us = 0, deliveryP99Us = 0, deliveryP999Us = 0;  ///< step (or raise) sent to heard
  double pingP50Us = 0, pingP99Us = 0;                              ///< keep-alive round trips
  double loopLagP99Us = 0;      ///< the longest a frame waited for its client's loop (99th percentile)
  double busiestThreadCpu = 0;  ///< the busiest client thread's CPU share of the phase
  double longestCoreWait = 0;   ///< the largest share of the phase a client thread waited for a core
  std::string saturated;        ///< why this tool's own figures are not small against what it reports
  std::string frames;           ///< counts by kind, a JSON object
};

/// Runs, prints one JSON line of what it measured (progress lines on stderr meanwhile) and returns it.
LoadReport MeasureLoad(const LoadOptions& options);
/// MeasureLoad; the exit code: 0 for a clean run (everything held, seated, heard and decoded).
int RunLoad(const LoadOptions& options);

}  // namespace ludo::load
