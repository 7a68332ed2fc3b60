#pragma once
// One plain log line per notable event, to stderr. Never pass a secret to it.
#include <string_view>

namespace ludo::server {

/// Writes "ludo-server: <text>" as one line; safe from any thread.
void LogInfo(std::string_view text);
void LogWarning(std::string_view text);
/// Silences info lines (tests and the load tool start many servers).
void SetQuietLog(bool quiet);

}  // namespace ludo::server
