#pragma once
#include "engine/Audio.h"

namespace render {

/// Silent audio for headless runs and machines without a sound device.
class NullAudioBackend : public engine::AudioBackend {
 public:
  void Play(const std::string& clip, float volume) override;
  void SetMasterVolume(float volume) override;
};

}  // namespace render
