#pragma once
#include <cstdint>

namespace engine {

/// Seedable uniform random numbers (xoshiro256**), the same sequence for the same seed on every
/// machine. Ranges are explicit about their ends.
class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  /// A uniform integer in [minInclusive, maxInclusive], without modulo bias.
  int RangeInclusive(int minInclusive, int maxInclusive);
  /// A uniform float in [minInclusive, maxInclusive].
  float RangeFloat(float minInclusive, float maxInclusive);
  /// A uniform double in [0, 1).
  double Value01();
  uint64_t NextU64();

 private:
  uint64_t s[4];
};

}  // namespace engine
