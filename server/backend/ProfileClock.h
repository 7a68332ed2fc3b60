#pragma once
// The profile's time format: 100-nanosecond ticks since 0001-01-01 00:00 UTC, as text.
#include <cstdint>
#include <string>

namespace ludo::server {

inline constexpr std::int64_t kTicksAtUnixEpoch = 621355968000000000;

inline std::int64_t TicksFromUnixMs(std::int64_t ms) { return ms * 10000 + kTicksAtUnixEpoch; }
inline std::int64_t UnixMsFromTicks(std::int64_t ticks) { return (ticks - kTicksAtUnixEpoch) / 10000; }

/// The integer of a stored decimal text (surrounding white space and a sign allowed); fallback otherwise.
std::int64_t ParseStoredInt(const std::string& text, std::int64_t fallback);

}  // namespace ludo::server
