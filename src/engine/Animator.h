#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/Component.h"

namespace engine {

/// Named animation states of known length. Play starts a state; when it has run its length the
/// end callback fires (the dice use this to show the face when the roll animation ends).
/// A renderer reads currentState() and normalizedTime() to draw the right frame.
class Animator : public Component {
 public:
  void AddState(const std::string& name, double length, bool loop = false);
  /// Starts the state from its beginning; false when no state has that name.
  bool Play(const std::string& name);
  void Stop();
  const std::string& currentState() const;
  bool playing() const { return state != nullptr; }
  /// Progress through the current state, 0 to 1 (looping states wrap).
  double normalizedTime() const;
  double LengthOf(const std::string& name) const;
  /// Called with the state's name when a non-looping state reaches its end.
  std::function<void(const std::string&)> onStateEnd;

 private:
  struct State {
    double length;
    bool loop;
  };
  std::map<std::string, State> states;
  const std::string* state = nullptr;  // key of the playing state in `states` (map keys stay put)
  double startedAt = 0;
  TimerId endTimer;
};

}  // namespace engine
