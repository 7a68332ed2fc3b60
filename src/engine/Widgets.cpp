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

/// The byte where character `index` of `s` starts (the size of `s` past its end).
size_t ByteOf(const std::string& s, size_t index) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == index) return i;
      ++n;
    }
  }
  return s.size();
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
  note.clear();
  const size_t end = CharCount(cut);
  Change(std::move(cut), end);
}

void InputField::Change(std::string newValue, size_t newCaret) {
  caretAt = anchorAt = newCaret;
  if (newValue == value) return;
  value = std::move(newValue);
  onValueChanged.Invoke(value);
}

size_t InputField::Replace(const std::string& accepted) {
  const size_t from = std::min(caretAt, anchorAt), to = std::max(caretAt, anchorAt);
  const size_t kept = CharCount(value) - (to - from);
  std::string typed = accepted;
  size_t dropped = 0;
  if (characterLimit > 0) {
    const size_t limit = static_cast<size_t>(characterLimit);
    typed = CutToChars(accepted, kept >= limit ? 0 : limit - kept);
    dropped = CharCount(accepted) - CharCount(typed);
  }
  const size_t start = ByteOf(value, from), stop = ByteOf(value, to);
  Change(value.substr(0, start) + typed + value.substr(stop), from + CharCount(typed));
  return dropped;
}

size_t InputField::AppendText(const std::string& typed) {
  if (!interactable) return 0;
  note.clear();
  std::string accepted;
  const bool atStart = std::min(caretAt, anchorAt) == 0;
  for (char ch : typed) {
    if (ch == '\n' || ch == '\r' || ch == '\t') continue;
    if (contentType == InputContentType::IntegerNumber && !(ch >= '0' && ch <= '9') &&
        !(ch == '-' && atStart && accepted.empty() && value.find('-') == std::string::npos))
      continue;
    accepted.push_back(ch);
  }
  if (accepted.empty()) return 0;
  return Replace(accepted);
}

void InputField::Paste(const std::string& pasted) {
  if (AppendText(pasted) > 0) note = "Pasted text cut to " + std::to_string(characterLimit) + " characters";
}

void InputField::Backspace() {
  if (!interactable) return;
  note.clear();
  if (!HasSelection()) {
    if (caretAt == 0) return;
    anchorAt = caretAt - 1;
  }
  Replace("");
}

void InputField::Delete() {
  if (!interactable) return;
  note.clear();
  if (!HasSelection()) {
    if (caretAt >= CharCount(value)) return;
    anchorAt = caretAt + 1;
  }
  Replace("");
}

void InputField::MoveCaret(int by, bool extend) {
  if (!extend && HasSelection() && by != 0) {
    // An arrow over a selection lands on its side, as in any text box.
    caretAt = anchorAt = by < 0 ? std::min(caretAt, anchorAt) : std::max(caretAt, anchorAt);
    return;
  }
  const long length = static_cast<long>(CharCount(value));
  caretAt = static_cast<size_t>(std::clamp(static_cast<long>(caretAt) + by, 0L, length));
  if (!extend) anchorAt = caretAt;
}

void InputField::MoveCaretTo(bool end, bool extend) {
  caretAt = end ? CharCount(value) : 0;
  if (!extend) anchorAt = caretAt;
}

std::string InputField::SelectedText() const {
  const size_t start = ByteOf(value, std::min(caretAt, anchorAt)), stop = ByteOf(value, std::max(caretAt, anchorAt));
  return value.substr(start, stop - start);
}

void InputField::SelectAll() {
  anchorAt = 0;
  caretAt = CharCount(value);
}

void InputField::EndEdit() { onEndEdit.Invoke(value); }

std::string InputField::DisplayText() const {
  if (contentType != InputContentType::Password) return value;
  return std::string(CharCount(value), '*');
}

std::string InputField::LimitText() const {
  if (characterLimit <= 0) return "";
  return std::to_string(CharCount(value)) + " of " + std::to_string(characterLimit);
}

bool InputField::Full() const {
  return characterLimit > 0 && CharCount(value) >= static_cast<size_t>(characterLimit);
}

void InputField::OnDisable() {
  // A hidden field takes no typing: its dialog closed.
  if (engine().focusedField() == this) engine().SetFocus(nullptr);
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
