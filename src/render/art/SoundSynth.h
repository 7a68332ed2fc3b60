#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace render {

/// Makes the game's sound clips by code (tones, sweeps and noise with short envelopes), so no
/// recordings ship with the game.
class SoundSynth {
 public:
  static constexpr int kSampleRate = 44100;
  /// Mono 16-bit samples of the named clip at kSampleRate; empty for a name that is not a clip.
  static std::vector<int16_t> Make(std::string_view clip);
  /// The clip names it knows (the names of docs/SPRITES.md).
  static const std::vector<std::string_view>& Clips();
};

}  // namespace render
