/*
 * Builds each log line in full and then writes it to stderr under one mutex, so lines from several
 * threads do not mix.
 */
#include "server/core/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace ludo::server {

namespace {
std::mutex gMutex;
std::atomic<bool> gQuiet{false};

void Write(std::string_view level, std::string_view text) {
  std::string line = "ludo-server: ";
  line += level;
  line += text;
  line += '\n';
  std::lock_guard lock(gMutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
}
}  // namespace

void LogInfo(std::string_view text) {
  if (!gQuiet.load(std::memory_order_relaxed)) Write("", text);
}
// Does not look at gQuiet, so warnings still appear when info lines are silenced.
void LogWarning(std::string_view text) { Write("warning: ", text); }
void SetQuietLog(bool quiet) { gQuiet = quiet; }

}  // namespace ludo::server
