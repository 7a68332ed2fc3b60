#include "engine/Widgets.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace engine {

namespace {

bool Live(const Component& c) { return c.gameObject() && c.gameObject()->activeInHierarchy(); }

/// Number of UTF-8 characters in `s`.
size_t CharCount(const std::string& s) {
  size_t n = 0;
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

/// The first `limit` UTF-8 characters of `s`.
std::string CutToChars(const std::string& s, size_t limit) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == limit) return s.substr(0, i);
      ++n;
    }
  }
  return s;
}

}  // namespace

bool Button::Click() {
  if (!interactable || !Live(*this)) return false;
  onClick.Invoke();
  return true;
}

void Toggle::SetIsOn(bool value) {
  if (on == value) return;
  on = value;
  onValueChanged.Invoke(on);
}

bool Toggle::Click() {
  if (!interactable || !Live(*this)) return false;
  SetIsOn(!on);
  return true;
}

void InputField::SetText(const std::string& newText) {
  std::string cut = characterLimit > 0 ? CutToChars(newText, static_cast<size_t>(characterLimit)) : newText;
  if (cut == value) return;
  value = std::move(cut);
  onValueChanged.Invoke(value);
}

void InputField::AppendText(const std::string& typed) {
  if (!interactable) return;
  std::string accepted;
  for (char ch : typed) {
    if (ch == '\n' || ch == '\r') continue;
    if (contentType == InputContentType::IntegerNumber && !(ch >= '0' && ch <= '9') &&
        !(ch == '-' && value.empty() && accepted.empty()))
      continue;
    accepted.push_back(ch);
  }
  if (accepted.empty()) return;
  if (characterLimit > 0 && CharCount(value) >= static_cast<size_t>(characterLimit)) return;
  SetText(value + accepted);
}

void InputField::Backspace() {
  if (!interactable || value.empty()) return;
  size_t i = value.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) --i;
  SetText(value.substr(0, i));
}

void InputField::EndEdit() { onEndEdit.Invoke(value); }

std::string InputField::DisplayText() const {
  if (contentType != InputContentType::Password) return value;
  return std::string(CharCount(value), '*');
}

void InputField::OnDestroy() {
  if (engine().focusedField() == this) engine().SetFocus(nullptr);
}

void Dropdown::SetValue(int index) {
  int clamped = options.empty() ? 0 : std::clamp(index, 0, static_cast<int>(options.size()) - 1);
  if (clamped == selected) return;
  selected = clamped;
  onValueChanged.Invoke(selected);
}

bool Dropdown::Click() {
  if (!interactable || !Live(*this) || options.empty()) return false;
  SetValue((selected + 1) % static_cast<int>(options.size()));
  return true;
}

void LayoutGroup::Arrange() {
  GameObject* self = gameObject();
  // Children are placed from the top-left corner of this object's rectangle.
  Vec2 origin{-self->transform.size.x / 2 + padding.x, -self->transform.size.y / 2 + padding.y};
  float cursor = 0;
  int i = 0;
  for (auto& child : self->children()) {
    if (!child->activeSelf()) continue;
    Transform& t = child->transform;
    switch (kind) {
      case LayoutKind::Horizontal:
        t.position = {origin.x + cursor + t.size.x / 2 - scrollOffset, 0};
        cursor += t.size.x + spacing;
        break;
      case LayoutKind::Vertical:
        t.position = {0, origin.y + cursor + t.size.y / 2 - scrollOffset};
        cursor += t.size.y + spacing;
        break;
      case LayoutKind::Grid: {
        int col = i % std::max(columns, 1);
        int row = i / std::max(columns, 1);
        t.position = {origin.x + col * (cellSize.x + spacing) + cellSize.x / 2,
                      origin.y + row * (cellSize.y + spacing) + cellSize.y / 2 - scrollOffset};
        cursor = (row + 1) * (cellSize.y + spacing);
        break;
      }
    }
    ++i;
  }
  length = cursor > 0 ? cursor - spacing : 0;
}

void LayoutGroup::Scroll(float delta) {
  if (!scrollable) return;
  Vec2 size = gameObject()->transform.size;
  float visible = kind == LayoutKind::Horizontal ? size.x : size.y;
  float maxOffset = std::max(0.0f, length - visible);
  scrollOffset = std::clamp(scrollOffset + delta, 0.0f, maxOffset);
}

}  // namespace engine
