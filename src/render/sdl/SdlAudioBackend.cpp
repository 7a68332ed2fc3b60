#include "render/sdl/SdlAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/Log.h"
#include "render/art/SoundSynth.h"

namespace render {

namespace {

// Whether the machine has anything to play sound on: a sound server's socket or a sound card.
// Probing without one makes the sound libraries print errors, and silence is the answer anyway.
bool HasSoundOutput() {
  if (const char* chosen = std::getenv("SDL_AUDIODRIVER"); chosen && *chosen) return true;
  if (std::getenv("PULSE_SERVER")) return true;
  std::error_code ec;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::filesystem::path dir(runtime);
    if (std::filesystem::exists(dir / "pulse/native", ec) || std::filesystem::exists(dir / "pipewire-0", ec))
      return true;
  }
  return std::filesystem::exists("/dev/snd", ec);
}

}  // namespace

SdlAudioBackend::SdlAudioBackend() {
  if (!HasSoundOutput() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    engine::Log::Info("audio: no sound device, playing silent");
    return;
  }
  subsystem = true;
  if (Mix_OpenAudio(SoundSynth::kSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
    engine::Log::Info("audio: no sound device, playing silent");
    return;
  }
  opened = true;
  Mix_AllocateChannels(16);
  // Each clip is made the first time it plays, so making sounds costs the start-up nothing.
  for (std::string_view name : SoundSynth::Clips()) clips[std::string(name)];
#ifdef __EMSCRIPTEN__
  // A page's sound keeps its tab busy while it runs, even silent: it runs only while a clip plays.
  Mix_ChannelFinished(&SdlAudioBackend::ChannelFinished);
  SuspendPageSound();
#endif
}

#ifdef __EMSCRIPTEN__
void SdlAudioBackend::SuspendPageSound() {
  // The JavaScript in EM_ASM keeps its own layout.
  // clang-format off
  EM_ASM({
    var sound = Module.SDL2 && Module.SDL2.audioContext;
    if (sound && sound.state === 'running') sound.suspend();
  });
  // clang-format on
}

void SdlAudioBackend::ChannelFinished(int channel) {
  for (int c = 0, n = Mix_AllocateChannels(-1); c < n; ++c)
    if (c != channel && Mix_Playing(c)) return;
  SuspendPageSound();
}
#endif

SdlAudioBackend::~SdlAudioBackend() {
  if (opened) {
    Mix_HaltChannel(-1);
    for (auto& [name, clip] : clips)
      if (clip.chunk) Mix_FreeChunk(clip.chunk);
    Mix_CloseAudio();
  }
  if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // The last SDL user out releases SDL itself, so nothing of it outlives the client.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void SdlAudioBackend::Play(const std::string& clip, float volume) {
  if (!opened) return;
  auto it = clips.find(clip);
  if (it == clips.end()) return;
  Clip& c = it->second;
  if (!c.chunk) {
    std::vector<int16_t> mono = SoundSynth::Make(clip);
    c.pcm.resize(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) c.pcm[2 * i] = c.pcm[2 * i + 1] = mono[i];
    c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.pcm.data()), Uint32(c.pcm.size() * 2));
    if (!c.chunk) return;
  }
#ifdef __EMSCRIPTEN__
  // The JavaScript in EM_ASM keeps its own layout.
  // clang-format off
  EM_ASM({
    var sound = Module.SDL2 && Module.SDL2.audioContext;
    if (sound && sound.state === 'suspended') sound.resume();
  });
  // clang-format on
#endif
  Mix_VolumeChunk(it->second.chunk, int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
  Mix_PlayChannel(-1, it->second.chunk, 0);
}

void SdlAudioBackend::SetMasterVolume(float volume) {
  if (!opened) return;
  Mix_Volume(-1, int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

}  // namespace render
