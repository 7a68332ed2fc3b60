/*
 * Shows a bubble at full opacity, then fades and deactivates it. The Animator supplies the end of
 * the state, while Update works out the opacity from the engine time stored by Play. Both rest on
 * kHold and kFade, so they finish together.
 */
#include "social/ChatBubble.h"

#include <algorithm>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"

namespace social {

engine::Animator& ChatBubble::Animation() {
  // Made on the first message: most bubbles of most matches never show.
  auto* animator = gameObject()->GetComponent<engine::Animator>();
  if (animator) return *animator;
  animator = gameObject()->AddComponent<engine::Animator>();
  animator->AddState(kAnimation, kHold + kFade);
  // Updating stops along with the display, so a hidden bubble costs no work per frame.
  animator->onStateEnd = [this](const std::string&) {
    SetUpdating(false);
    gameObject()->SetActive(false);
  };
  return *animator;
}

bool ChatBubble::playing() const {
  auto* animator = gameObject()->GetComponent<engine::Animator>();
  return animator && animator->playing() && animator->currentState() == kAnimation && gameObject()->activeSelf();
}

void ChatBubble::Play() {
  gameObject()->SetActive(true);
  // The object is activated first because playing() is false for an inactive one. A running show
  // keeps its start time.
  if (playing()) return;
  Animation().Play(kAnimation);
  startedAt = engine().time();
  SetAlpha(1.0f);
  SetUpdating(true);
}

void ChatBubble::Update() {
  const double shown = engine().time() - startedAt;
  // At 3.2 seconds the fade is half done: 1 - 0.2 / 0.4 = 0.5, stored as alpha 128.
  SetAlpha(shown <= kHold ? 1.0f : static_cast<float>(1.0 - (shown - kHold) / kFade));
}

// Reaches this object's image and its direct children only; anything nested deeper keeps its
// alpha.
void ChatBubble::SetAlpha(float alpha) {
  const auto a = static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
  if (auto* image = gameObject()->GetComponent<engine::Image>()) image->color.a = a;
  for (const auto& child : gameObject()->children()) {
    if (auto* image = child->GetComponent<engine::Image>()) image->color.a = a;
    if (auto* text = child->GetComponent<engine::Text>()) text->color.a = a;
  }
}

}  // namespace social
