#include "engine/Animator.h"

#include <cmath>

#include "engine/Engine.h"

namespace engine {

void Animator::AddState(const std::string& name, double length, bool loop) { states[name] = {length, loop}; }

bool Animator::Play(const std::string& name) {
  auto it = states.find(name);
  if (it == states.end()) return false;
  CancelInvoke("AnimatorStateEnd");
  state = name;
  startedAt = engine().time();
  if (!it->second.loop) {
    Invoke("AnimatorStateEnd", it->second.length, [this, name] {
      state.clear();
      if (onStateEnd) onStateEnd(name);
    });
  }
  return true;
}

void Animator::Stop() {
  CancelInvoke("AnimatorStateEnd");
  state.clear();
}

double Animator::normalizedTime() const {
  auto it = states.find(state);
  if (it == states.end() || it->second.length <= 0) return 0;
  double t = (engine().time() - startedAt) / it->second.length;
  if (it->second.loop) return t - std::floor(t);
  return t > 1 ? 1 : t;
}

double Animator::LengthOf(const std::string& name) const {
  auto it = states.find(name);
  return it == states.end() ? 0 : it->second.length;
}

}  // namespace engine
