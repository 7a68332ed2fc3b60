#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace core {

/// A move list entry for a choice made by auto-play: the pick among several movable pawns comes
/// from the dice stream, as BotMatch plays an auto seat.
inline constexpr int kAutoPlayMove = -1;

/// The result of replaying an offline match.
struct OfflineReplay {
  bool valid = false;
  std::string problem;      ///< why it is not valid
  std::vector<int> places;  ///< seats by place, first place first
};

/// Replays the offline match of `seats` seats in `mode` (0..2, as BotMatch::OfflineSetup lays it
/// out) with the dice of `seed`. `moves` are the pawns the local player (seat 0) chose, one for
/// each of its choices in order, or kAutoPlayMove. The bots play as the rules' bot does. Valid only
/// when every move is allowed, the moves last exactly to the end, and the match ends.
OfflineReplay ReplayOfflineMatch(int mode, int seats, std::uint64_t seed, const std::vector<int>& moves);

}  // namespace core
