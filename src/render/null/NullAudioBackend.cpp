/*
 * Accepts sound and volume calls and does nothing with them.
 */
#include "render/null/NullAudioBackend.h"

namespace render {

void NullAudioBackend::Play(const std::string&, float) {}
void NullAudioBackend::SetMasterVolume(float) {}

}  // namespace render
