#pragma once
#include <cstdint>

namespace core {

/// The dice of a match played on one device (offline matches, the simulator): a seeded stream of
/// uniform draws, so the same seed plays the same match. Values are mapped without modulo bias.
class DiceStream {
 public:
  explicit DiceStream(uint64_t seed = 1) : state(seed) {}
  /// Starts the stream again from `seed`.
  void Seed(uint64_t seed) { state = seed; }
  /// A die value, 1..6.
  int Roll() { return 1 + Below(6); }
  /// A uniform choice among `n` (n >= 1): 0..n-1.
  int Pick(int n) { return n <= 1 ? 0 : Below(static_cast<uint32_t>(n)); }

 private:
  uint64_t Next();
  int Below(uint32_t n);
  uint64_t state;
};

}  // namespace core
