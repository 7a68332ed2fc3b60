/*
 * Keeps one playing state and its start time, with no per-frame work: a timer ends a non-looping
 * state, and progress is computed from game time when asked.
 */
#include "engine/Animator.h"

#include <cmath>

#include "engine/Engine.h"

namespace engine {

void Animator::AddState(const std::string& name, double length, bool loop) { states[name] = {length, loop}; }

bool Animator::Play(const std::string& name) {
  auto it = states.find(name);
  if (it == states.end()) return false;
  // Without this the replaced state's timer would end the new one early.
  if (endTimer.valid()) Cancel(endTimer);
  state = &it->first;
  startedAt = engine().time();
  if (!it->second.loop) {
    endTimer = After(it->second.length, [this, key = state] {
      // Cleared before the callback, so a Play made inside it is not wiped afterwards.
      state = nullptr;
      endTimer = {};
      if (onStateEnd) onStateEnd(*key);
    });
  }
  return true;
}

void Animator::Stop() {
  if (endTimer.valid()) Cancel(endTimer);
  endTimer = {};
  state = nullptr;
}

const std::string& Animator::currentState() const {
  static const std::string none;
  return state ? *state : none;
}

double Animator::normalizedTime() const {
  if (!state) return 0;
  auto it = states.find(*state);
  if (it == states.end() || it->second.length <= 0) return 0;
  double t = (engine().time() - startedAt) / it->second.length;
  // Keeps the fraction: 2.25 lengths in reads as 0.25.
  if (it->second.loop) return t - std::floor(t);
  return t > 1 ? 1 : t;
}

double Animator::LengthOf(const std::string& name) const {
  auto it = states.find(name);
  return it == states.end() ? 0 : it->second.length;
}

}  // namespace engine
