#pragma once
// The dice of a refereed match, derived so that anyone at the table can check them afterwards
// (docs/FAIR_DICE.md has the exact byte layout):
//   commitment = SHA-256(server seed), published before the first roll;
//   roll k     = the first usable byte of HMAC-SHA256(key = server seed,
//                message = client seeds in seat order || u64be(k) || u32be(attempt)),
//                a byte b below 252 giving the face b mod 6 + 1 (no modulo bias).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fairness {

inline constexpr std::size_t kSeedBytes = 32;
using Seed = std::array<std::uint8_t, kSeedBytes>;
using Digest = std::array<std::uint8_t, 32>;

/// A fresh secret seed from the system's random source.
Seed RandomSeed();
/// SHA-256 of the seed: what the server publishes before the first roll.
Digest Commit(const Seed& serverSeed);

/// Lower-case hex of bytes, and back (nothing when the text is not 2n hex digits of that length).
std::string ToHex(const std::uint8_t* data, std::size_t size);
template <std::size_t N>
std::string ToHex(const std::array<std::uint8_t, N>& bytes) {
  return ToHex(bytes.data(), N);
}
std::optional<Seed> SeedFromHex(std::string_view hex);

/// Draws the rolls of one match. Cheap to copy; holds the seeds only.
class DiceDerivation {
 public:
  DiceDerivation(const Seed& serverSeed, std::vector<Seed> clientSeeds);
  /// The face (1..6) of roll k (k counts every roll of the match from 0, bots' too).
  int Roll(std::uint64_t k) const;
  /// The bytes HMAC'd for roll k at one attempt (for the docs' worked example and tests).
  std::vector<std::uint8_t> Message(std::uint64_t k, std::uint32_t attempt) const;

 private:
  Seed serverSeed_;
  std::vector<Seed> clientSeeds_;
};

}  // namespace fairness
