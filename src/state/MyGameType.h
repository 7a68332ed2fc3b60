#pragma once
#include <cstdint>

namespace state {

/// The kind of match; stored as a 32-bit integer, its name also travels in room properties.
enum class MyGameType : int32_t { TwoPlayer = 0, FourPlayer = 1, Private = 2 };

/// "TwoPlayer", "FourPlayer" or "Private".
inline const char* ToString(MyGameType type) {
  switch (type) {
    case MyGameType::TwoPlayer: return "TwoPlayer";
    case MyGameType::FourPlayer: return "FourPlayer";
    case MyGameType::Private: return "Private";
  }
  return "TwoPlayer";
}

}  // namespace state
