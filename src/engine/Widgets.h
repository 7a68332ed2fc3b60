#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"

namespace engine {

/// A clickable control. Clicks reach the listeners only while the button is interactable and its
/// object is active in the hierarchy.
class Button : public Component {
 public:
  bool interactable = true;
  Event<> onClick;
  /// A tap on the button (what the input layer calls); returns whether listeners ran.
  bool Click();
};

/// An on/off switch.
class Toggle : public Component {
 public:
  bool interactable = true;
  bool isOn() const { return on; }
  /// Sets the value and, when it changed, tells the listeners.
  void SetIsOn(bool value);
  void SetIsOnWithoutNotify(bool value) { on = value; }
  Event<bool> onValueChanged;
  /// A tap flips the value.
  bool Click();

 private:
  bool on = false;
};

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

/// A line or block of text (UTF-8).
class Text : public Component {
 public:
  std::string text;
  int fontSize = 28;
  Color color{255, 255, 255, 255};
  TextAlignment alignment = TextAlignment::Center;
  bool bold = false;
};

enum class InputContentType { Standard = 0, Password = 1, Email = 2, IntegerNumber = 3 };

/// A single-line editable text with a caret and a selection, edited as on any desktop: typing and
/// pasting replace the selection, Backspace and Delete remove it or the character beside the
/// caret, the arrows, Home and End move the caret (and, held with Shift, the selection's end).
/// Typing goes to the focused field (Engine::focusedField). Positions count characters, not bytes.
class InputField : public Component {
 public:
  bool interactable = true;
  int characterLimit = 0;  ///< 0 means no limit; counted in characters, not bytes
  InputContentType contentType = InputContentType::Standard;
  std::string placeholder;
  const std::string& text() const { return value; }
  /// Sets the text (cut to the limit), puts the caret at its end and tells the value-changed
  /// listeners when it changed.
  void SetText(const std::string& newText);
  /// Types `typed` at the caret in place of the selection (digits only for IntegerNumber, no line
  /// breaks), cut to the limit. Returns how many characters the limit left out (0: all of it went in).
  size_t AppendText(const std::string& typed);
  /// Pastes `pasted` like typing; when the limit cuts it, notice() says so until the next edit.
  void Paste(const std::string& pasted);
  /// Removes the selection, or the character before the caret.
  void Backspace();
  /// Removes the selection, or the character after the caret.
  void Delete();
  /// Moves the caret by `by` characters (clamped); `extend` keeps the selection's other end.
  void MoveCaret(int by, bool extend = false);
  /// Moves the caret to the start (Home) or the end (End).
  void MoveCaretTo(bool end, bool extend = false);
  void SelectAll();
  size_t caret() const { return caretAt; }
  /// The selection's other end (the caret itself when nothing is selected).
  size_t anchor() const { return anchorAt; }
  bool HasSelection() const { return anchorAt != caretAt; }
  std::string SelectedText() const;
  /// Ends editing (Enter or focus lost): tells the end-edit listeners.
  void EndEdit();
  /// What a renderer shows: the text, or dots for a password (one a character, so the caret's
  /// position holds for both).
  std::string DisplayText() const;
  /// The count against the limit ("5 of 20"), empty for a field without one.
  std::string LimitText() const;
  /// Whether the text has as many characters as the limit allows.
  bool Full() const;
  /// What the player must know of the last edit ("Pasted text cut to 20 characters"), or empty.
  const std::string& notice() const { return note; }
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  /// Replaces the selection with `accepted` (already filtered), within the limit.
  size_t Replace(const std::string& accepted);
  void Change(std::string newValue, size_t newCaret);

  std::string value;
  size_t caretAt = 0;
  size_t anchorAt = 0;
  std::string note;
};

enum class FillMethod { None = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };

/// A picture: a sprite key (what the renderer draws), a tint and a fill fraction.
class Image : public Component {
 public:
  std::string sprite;
  Color color{255, 255, 255, 255};
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.0f;
  /// When set, the picture takes taps so that buttons under it do not get them (dialog backdrops).
  bool raycastTarget = false;
};

/// A choice among texts.
class Dropdown : public Component {
 public:
  bool interactable = true;
  std::vector<std::string> options;
  int value() const { return selected; }
  /// Selects an option (clamped to the list) and tells the listeners when it changed.
  void SetValue(int index);
  void SetValueWithoutNotify(int index) { selected = index; }
  Event<int> onValueChanged;
  /// A tap moves to the next option (the window may show the list instead).
  bool Click();

 private:
  int selected = 0;
};

enum class LayoutKind { Horizontal = 0, Vertical = 1, Grid = 2 };

/// Places the active children of its object in a row, a column or a grid, every frame.
/// With `scrollable` the content can be moved by `scrollOffset` (a scroll view).
class LayoutGroup : public Component {
 public:
  explicit LayoutGroup(LayoutKind kind = LayoutKind::Vertical) : kind(kind) {}
  LayoutKind kind;
  float spacing = 8;
  Vec2 cellSize{100, 100};  ///< grid cells; rows and columns use each child's own size
  int columns = 3;          ///< grid only
  Vec2 padding{0, 0};
  bool scrollable = false;
  float scrollOffset = 0;
  // Arranged every frame while shown; a hidden list (a closed window) costs nothing.
  void OnEnable() override { SetUpdating(true); }
  void OnDisable() override { SetUpdating(false); }
  void Update() override { Arrange(); }
  /// Places the children now.
  void Arrange();
  /// Extent of the content along the layout direction.
  float contentLength() const { return length; }
  /// Scrolls by `delta` canvas units, kept within the content.
  void Scroll(float delta);

 private:
  float length = 0;
};

}  // namespace engine
