#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

/// The engine log: plain, stable lines. The app sends them to stderr; tests capture them;
/// simulations switch them off. Never pass a secret to it.
class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;
  static void Info(std::string_view line) { Write(LogLevel::Info, line); }
  static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
  static void Error(std::string_view line) { Write(LogLevel::Error, line); }
  static void Write(LogLevel level, std::string_view line);
  /// Replaces the sink (nullptr: lines go nowhere). Returns the previous one.
  static Sink SetSink(Sink sink);
  /// The default sink: one line on stderr, prefixed with the level.
  static void ToStderr(LogLevel level, std::string_view line);
  static bool enabled();
};

}  // namespace engine
