#pragma once
#include <cstdint>

namespace state {

/// The rules of a match. Classic: four pawns home, no joints. Master: joints, capture before the
/// home stretch. Quick: one pawn home finishes, capture before the home stretch.
enum class MyGameMode : int32_t { Classic = 0, Master = 1, Quick = 2 };

/// "Classic", "Master" or "Quick".
inline const char* ToString(MyGameMode mode) {
  switch (mode) {
    case MyGameMode::Classic: return "Classic";
    case MyGameMode::Master: return "Master";
    case MyGameMode::Quick: return "Quick";
  }
  return "Classic";
}

}  // namespace state
