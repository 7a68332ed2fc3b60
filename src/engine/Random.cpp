/*
 * Spreads one seed over four state words and steps them for each draw; the integer and float
 * ranges are built on those 64-bit results.
 */
#include "engine/Random.h"

namespace engine {

namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
  // SplitMix advances `seed` on each call, so the four words differ and cannot all be zero, a
  // state the generator would never leave.
  for (auto& word : s) word = SplitMix(seed);
}

uint64_t Random::NextU64() {
  uint64_t result = Rotl(s[1] * 5, 7) * 9;
  uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}

int Random::RangeInclusive(int minInclusive, int maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  // Widened first, because the full int range holds 2^32 values, more than an int can count.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxInclusive) - minInclusive) + 1;
  // Rejection keeps every value equally likely.
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t x;
  do x = NextU64();
  while (x >= limit);
  return static_cast<int>(minInclusive + static_cast<int64_t>(x % span));
}

// The top 53 bits fit a double exactly; scaling by 2^-53 keeps the result below 1.
double Random::Value01() { return static_cast<double>(NextU64() >> 11) * (1.0 / 9007199254740992.0); }

float Random::RangeFloat(float minInclusive, float maxInclusive) {
  return minInclusive + static_cast<float>(Value01() * (static_cast<double>(maxInclusive) - minInclusive));
}

}  // namespace engine
