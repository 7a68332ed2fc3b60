/*
 * Counts every request, and by default records it, before checking for a backend and a non-zero
 * volume, so muted or headless play still leaves its trace.
 */
#include "engine/Audio.h"

#include <algorithm>

namespace engine {

Audio::Audio(std::unique_ptr<AudioBackend> backend) : out(std::move(backend)) {}

void Audio::Play(const std::string& clip, float volume) {
  ++total;
  if (keepHistory) {
    if (played.size() >= 64) played.erase(played.begin());
    played.push_back(clip);
  }
  if (out && master > 0) out->Play(clip, volume);
}

void Audio::SetMasterVolume(float volume) {
  master = std::clamp(volume, 0.0f, 1.0f);
  if (out) out->SetMasterVolume(master);
}

}  // namespace engine
