#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Audio.h"

struct Mix_Chunk;

namespace render {

/// Sound through SDL2_mixer, with every clip synthesised by code the first time it plays. Without a sound
/// device it stays silent: Play does nothing and nothing is reported as an error.
class SdlAudioBackend : public engine::AudioBackend {
 public:
  SdlAudioBackend();
  ~SdlAudioBackend() override;
  SdlAudioBackend(const SdlAudioBackend&) = delete;
  SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

  void Play(const std::string& clip, float volume) override;
  void SetMasterVolume(float volume) override;
  /// Whether a sound device was opened.
  bool available() const { return opened; }

 private:
#ifdef __EMSCRIPTEN__
  /// In a page: the browser's sound output stops when the last clip ends and starts with the next.
  static void SuspendPageSound();
  static void ChannelFinished(int channel);
#endif
  struct Clip {
    std::vector<int16_t> pcm;  ///< interleaved stereo, owned here because the chunk points into it
    Mix_Chunk* chunk = nullptr;
  };
  bool opened = false;
  bool subsystem = false;
  std::map<std::string, Clip, std::less<>> clips;
};

}  // namespace render
