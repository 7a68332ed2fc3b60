#include "core/DiceStream.h"

namespace core {

uint64_t DiceStream::Next() {
  // splitmix64: one add and three mixes a draw, and every seed gives a full-period stream.
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int DiceStream::Below(uint32_t n) {
  // Rejection sampling: draws at or above the largest multiple of n are drawn again.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  uint64_t x = Next();
  while (x >= limit) x = Next();
  return static_cast<int>(x % n);
}

}  // namespace core
