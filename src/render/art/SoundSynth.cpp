/*
 * Builds each clip from a recipe chosen by name. The recipe adds tones and noise bursts to one
 * float buffer, where layers may overlap, and the level is limited only once, when the sum is
 * turned into 16-bit samples. Clips and the chain of names in Make must be kept in step: a name
 * missing from the chain yields an empty clip.
 */
#include "render/art/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace render {
namespace {

constexpr float kPi = 3.14159265f;

/// A growing mono buffer that tones are mixed into at a time offset.
struct Track {
  std::vector<float> samples;

  // Grows the buffer with silence and never shortens it, so a layer may start before or end after
  // the earlier ones.
  void Ensure(size_t n) {
    if (samples.size() < n) samples.resize(n, 0.0f);
  }
  // A tone gliding from f0 to f1 Hz with a quick attack and an exponential decay; `square` adds
  // odd harmonics for a brighter, game-like timbre.
  void Tone(float at, float length, float f0, float f1, float gain, float decay, float square = 0) {
    size_t start = size_t(at * SoundSynth::kSampleRate), n = size_t(length * SoundSynth::kSampleRate);
    Ensure(start + n);
    float phase = 0;
    for (size_t i = 0; i < n; ++i) {
      float t = float(i) / SoundSynth::kSampleRate;
      float f = f0 + (f1 - f0) * (float(i) / float(n));
      // The phase is summed sample by sample, so the wave stays continuous while the frequency
      // glides.
      phase += 2 * kPi * f / SoundSynth::kSampleRate;
      float s = std::sin(phase) + square * (std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5);
      // The attack lasts 4 ms, about 176 samples; starting at full level would click.
      float env = std::min(1.0f, t / 0.004f) * std::exp(-t * decay);
      // The last 5 ms fade out linearly because the decay alone may stop short: a 0.25 s tone with
      // decay 10 is still at about 8% when it ends.
      float tail = std::min(1.0f, float(n - i) / (0.005f * SoundSynth::kSampleRate));
      samples[start + i] += s * env * tail * gain;
    }
  }
  // A burst of noise (the rattle of a die, the tick of a click).
  void Noise(float at, float length, float gain, float decay, uint32_t seed) {
    size_t start = size_t(at * SoundSynth::kSampleRate), n = size_t(length * SoundSynth::kSampleRate);
    Ensure(start + n);
    // A zero state would stay zero through the shifts below; the added 1 lets even seed 0 work.
    // The same seed always gives the same noise.
    uint32_t x = seed * 2654435761u + 1;
    float low = 0;
    for (size_t i = 0; i < n; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      // Maps the 32-bit state to the range -1 to 1.
      float white = float(x) / 2147483648.0f - 1.0f;
      low += (white - low) * 0.35f;  // a little low-pass so it clacks rather than hisses
      float t = float(i) / SoundSynth::kSampleRate;
      samples[start + i] += low * std::exp(-t * decay) * gain;
    }
  }
  std::vector<int16_t> Pcm() const {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    // Only loud clips are scaled: a peak of 1.2 gives k = 0.75, while a quiet clip keeps its
    // level. The result stays within 90% of the 16-bit range.
    float k = peak > 0.9f ? 0.9f / peak : 1.0f;
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) out[i] = int16_t(std::lround(samples[i] * k * 32767.0f));
    return out;
  }
};

// Twelve semitones double the frequency: 3 gives about 523 Hz and 12 gives 880 Hz.
float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f); }

}  // namespace

const std::vector<std::string_view>& SoundSynth::Clips() {
  static const std::vector<std::string_view> names{"step",      "capture",       "home",          "win",
                                                   "your_turn", "opponent_turn", "clock_warning", "dice_roll",
                                                   "join",      "leave",         "click",         "coins"};
  return names;
}

std::vector<int16_t> SoundSynth::Make(std::string_view clip) {
  Track t;
  if (clip == "step") {
    t.Tone(0, 0.07f, 900, 620, 0.5f, 45, 0.3f);
    t.Noise(0, 0.02f, 0.25f, 200, 7);
  } else if (clip == "capture") {
    t.Tone(0, 0.38f, 620, 140, 0.55f, 6, 0.6f);
    t.Noise(0, 0.08f, 0.35f, 40, 3);
  } else if (clip == "home") {
    const int notes[] = {3, 7, 10, 15};  // C, E, G, C above A4
    // Notes start 0.08 s apart but last 0.18 s, so they ring into each other.
    for (int i = 0; i < 4; ++i) t.Tone(i * 0.08f, 0.18f, Note(notes[i]), Note(notes[i]), 0.4f, 14, 0.2f);
  } else if (clip == "win") {
    const int notes[] = {3, 7, 10, 15, 10, 15};
    // The last note starts at 0.68 s and rings for 0.6 s with a slower decay, so the clip lasts
    // about 1.28 s.
    const float at[] = {0, 0.12f, 0.24f, 0.36f, 0.56f, 0.68f};
    for (int i = 0; i < 6; ++i)
      t.Tone(at[i], i == 5 ? 0.6f : 0.2f, Note(notes[i]), Note(notes[i]), 0.4f, i == 5 ? 4 : 10, 0.4f);
  } else if (clip == "your_turn") {
    t.Tone(0, 0.25f, Note(7), Note(7), 0.45f, 10);
    t.Tone(0.11f, 0.35f, Note(12), Note(12), 0.45f, 8);
  } else if (clip == "opponent_turn") {
    t.Tone(0, 0.22f, Note(-2), Note(-2), 0.35f, 14);
  } else if (clip == "clock_warning") {
    for (int i = 0; i < 3; ++i) t.Tone(i * 0.16f, 0.08f, 1320, 1320, 0.35f, 30, 0.5f);
  } else if (clip == "dice_roll") {
    // The i % 3 shift makes the gaps uneven, 58, 58 and then 34 ms. Each burst is quieter than the
    // one before, from 0.6 down to 0.2, and has its own seed so that no two sound the same.
    for (int i = 0; i < 9; ++i) t.Noise(i * 0.05f + (i % 3) * 0.008f, 0.04f, 0.6f - i * 0.05f, 90, uint32_t(i + 11));
  } else if (clip == "join") {
    t.Tone(0, 0.28f, 440, 880, 0.4f, 8, 0.2f);
  } else if (clip == "leave") {
    t.Tone(0, 0.28f, 700, 300, 0.4f, 8, 0.2f);
  } else if (clip == "coins") {
    // A short run of bright clinks, like coins poured onto a pile.
    for (int i = 0; i < 6; ++i) t.Tone(i * 0.06f, 0.09f, 2100.0f + 180 * (i % 3), 1900, 0.3f, 40, 0.4f);
  } else if (clip == "click") {
    t.Tone(0, 0.03f, 1800, 1500, 0.3f, 120);
    t.Noise(0, 0.015f, 0.2f, 300, 5);
  } else {
    // An unknown name gives no samples rather than an error.
    return {};
  }
  return t.Pcm();
}

}  // namespace render
