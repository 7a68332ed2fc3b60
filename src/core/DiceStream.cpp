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
  // Multiply and shift (no division), with the draws that would favour some values drawn again:
  // every value 0..n-1 comes from exactly the same number of 32-bit draws.
  const uint32_t reject = static_cast<uint32_t>(-n) % n;  // 2^32 mod n
  for (;;) {
    const uint64_t m = static_cast<uint64_t>(static_cast<uint32_t>(Next() >> 32)) * n;
    if (static_cast<uint32_t>(m) >= reject) return static_cast<int>(m >> 32);
  }
}

}  // namespace core
