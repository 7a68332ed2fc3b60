/*
 * Writes one log line when a match starts and one when it ends, both in the same format, and does
 * nothing else with the match.
 */
#include "server/referee/LoggingSettlement.h"

#include "server/core/Log.h"

namespace ludo::server {

namespace {
std::string Describe(const SettledMatch& m) {
  std::string seats;
  // A place of 0 means none taken and is left out: "a" in first place and "b" without one give
  // "a#1,b".
  for (const auto& s : m.seats)
    seats += (seats.empty() ? "" : ",") + s.userId + (s.place > 0 ? "#" + std::to_string(s.place) : "");
  return m.matchId + " room " + m.room + " mode " + std::to_string(m.mode) + " table " + std::to_string(m.tableType) +
         " stake " + std::to_string(m.stake) + " seats " + seats;
}
}  // namespace

void LoggingSettlement::MatchStarted(const SettledMatch& match) { LogInfo("match started: " + Describe(match)); }
void LoggingSettlement::MatchEnded(const SettledMatch& match) { LogInfo("match ended: " + Describe(match)); }

}  // namespace ludo::server
