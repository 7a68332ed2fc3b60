#include "render/ScreenSignature.h"

#include <string_view>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "render/SpriteKey.h"

namespace render {
namespace {

/// FNV-1a over the bytes fed to it.
class Hasher {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
  }
  // Hashes the raw bytes of the value, so it suits plain numbers, bools and pointers. A
  // std::string passed directly would land here and hash its internals, hence the string_view
  // casts in Of.
  template <class T>
  void Add(const T& v) {
    Bytes(&v, sizeof v);
  }
  void Add(std::string_view s) {
    // The length goes first so that "ab" then "c" differs from "a" then "bc".
    Add(s.size());
    Bytes(s.data(), s.size());
  }
  void Add(engine::Vec2 v) {
    Add(v.x);
    Add(v.y);
  }
  void Add(engine::Color c) {
    unsigned char rgba[4] = {c.r, c.g, c.b, c.a};
    Bytes(rgba, 4);
  }
  uint64_t value = 1469598103934665603ull;
};

bool MovesByItself(const engine::Image& image, const engine::GameObject& object) {
  std::string_view name = SpriteKey::Parse(image.sprite).name;
  if (name == "highlight_ring" || name == "arrow") return true;
  // A die counts as moving only while its animator plays; at rest it lets the picture count as
  // still.
  if (name != "dice_roll") return false;
  auto* animator = object.GetComponent<engine::Animator>();
  return animator && animator->playing();
}

}  // namespace

ScreenSignature ScreenSignature::Of(const std::vector<DrawItem>& items) {
  Hasher h;
  bool animating = false;
  h.Add(items.size());
  for (const DrawItem& item : items) {
    h.Add(int(item.kind));
    h.Add(item.object);
    h.Add(item.center);
    h.Add(item.size);
    h.Add(item.rotation);
    h.Add(item.clipMin);
    h.Add(item.clipSize);
    if (item.image) {
      h.Add(std::string_view(item.image->sprite));
      h.Add(item.image->color);
      h.Add(int(item.image->fillMethod));
      h.Add(item.image->fillAmount);
      animating = animating || MovesByItself(*item.image, *item.object);
    }
    if (item.text) {
      h.Add(std::string_view(item.text->text));
      h.Add(item.text->fontSize);
      h.Add(item.text->color);
      h.Add(item.text->bold);
      h.Add(int(item.text->alignment));
    }
    if (item.field) {
      h.Add(std::string_view(item.field->DisplayText()));
      h.Add(std::string_view(item.field->notice()));
      h.Add(int(item.field->caret()));
      h.Add(int(item.field->anchor()));
      bool focused = item.object->engine().focusedField() == item.field;
      h.Add(focused);
      animating = animating || focused;  // the caret blinks
    }
    if (item.dropdown) h.Add(item.dropdown->value());
    h.Add(item.object->WorldScale());
  }
  return {h.value, animating};
}

}  // namespace render
