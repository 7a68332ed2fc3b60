/*
 * Passes each log line to one process-wide sink, which starts as the stderr writer and can be
 * replaced or emptied.
 */
#include "engine/Log.h"

#include <cstdio>

namespace engine {

namespace {
Log::Sink& CurrentSink() {
  static Log::Sink sink = &Log::ToStderr;
  return sink;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
  auto& sink = CurrentSink();
  if (sink) sink(level, line);
}

Log::Sink Log::SetSink(Sink sink) {
  Sink old = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return old;
}

bool Log::enabled() { return static_cast<bool>(CurrentSink()); }

void Log::ToStderr(LogLevel level, std::string_view line) {
  const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
  // A string_view need not end in a zero byte, so its length is passed along as the precision.
  std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(line.size()), line.data());
}

}  // namespace engine
