#pragma once
#include "engine/Component.h"

namespace engine {
class Animator;
}

namespace social {

/// A seat's speech bubble and its show animation ("MessageBubbleAnimation"): the bubble pops up,
/// stays long enough to be read, fades and hides. A new message while it shows replaces the
/// content and leaves the animation running, as a state is only entered from its start when it
/// is not already playing.
class ChatBubble : public engine::Component {
 public:
  static constexpr const char* kAnimation = "MessageBubbleAnimation";
  static constexpr double kHold = 3.0;
  static constexpr double kFade = 0.4;

  void Update() override;
  /// Shows the bubble (from the start of the animation unless it already plays).
  void Play();
  bool playing() const;

 private:
  engine::Animator& Animation();
  void SetAlpha(float alpha);
  double startedAt = 0;
};

}  // namespace social
