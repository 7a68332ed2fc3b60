#pragma once
// Small builders for the menu screens: panels, labels, buttons, fields and switches on the
// 720 x 1280 design canvas, with the sprite keys of docs/SPRITES.md. Positions are centres,
// relative to the parent.
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Widgets.h"

namespace shell::ui {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

inline constexpr Color kInk{255, 255, 255, 255};
inline constexpr Color kMuted{205, 214, 230, 255};
inline constexpr Color kError{255, 120, 110, 255};
inline constexpr Color kPrimary{46, 160, 90, 255};
inline constexpr Color kSecondary{52, 104, 190, 255};
inline constexpr Color kNeutral{88, 96, 120, 255};
inline constexpr Color kPanel{32, 40, 66, 255};
inline constexpr Color kBackdrop{18, 24, 44, 255};

GameObject* Panel(engine::Engine& e, const std::string& name, Vec2 at, Vec2 size, GameObject* parent,
                  Color tint = kPanel, const std::string& sprite = "panel");
engine::Text* Label(engine::Engine& e, const std::string& name, const std::string& text, Vec2 at, Vec2 size,
                    int fontSize, GameObject* parent, Color color = kInk, bool bold = false);
engine::Button* MakeButton(engine::Engine& e, const std::string& name, const std::string& label, Vec2 at, Vec2 size,
                           GameObject* parent, Color tint, std::function<void()> onClick);
engine::InputField* Field(engine::Engine& e, const std::string& name, const std::string& placeholder, Vec2 at,
                          GameObject* parent, engine::InputContentType type = engine::InputContentType::Standard,
                          int limit = 0);
engine::Toggle* Switch(engine::Engine& e, const std::string& name, const std::string& label, Vec2 at,
                       GameObject* parent);
/// Keeps a switch's look (tint) in step with its state, however the state was set.
class SwitchLook : public engine::Component {
 public:
  SwitchLook(engine::Toggle* toggle, engine::Image* image, engine::Text* text) : toggle(toggle), image(image), text(text) {}
  void Awake() override { SetUpdating(true); }
  void Update() override;

 private:
  engine::Toggle* toggle;
  engine::Image* image;
  engine::Text* text;
};

/// Gives the first field of its dialog the focus each time the dialog opens, so typing goes there.
class FocusOnOpen : public engine::Component {
 public:
  void OnEnable() override { engine().FocusFirstFieldIn(gameObject()); }
};

/// A full-screen dimmed backdrop that takes taps, with a centred panel on it; returns the backdrop.
/// The back control (Escape, a phone's back key) closes it while it is the top-most dialog; a
/// dialog whose way out does more than hide it names that way with BackPresses.
/// A titled dialog's panel has a title band (put the title there with DialogTitle); an untitled
/// one is a plain panel, so no empty band sits over its text.
GameObject* Dialog(engine::Engine& e, const std::string& name, Vec2 panelSize, GameObject* parent,
                   GameObject** panelOut, bool titled = true);
/// The back control on `dialog` taps the first of `buttons` that takes the tap (active and
/// interactable), as the player would: its Cancel, Close or Stay.
void BackPresses(GameObject* dialog, std::vector<engine::Button*> buttons);
/// The title of a titled dialog, centred in its panel's title band.
engine::Text* DialogTitle(engine::Engine& e, const std::string& name, const std::string& text, GameObject* panel,
                          int fontSize = 36);
/// The height of the title band of a titled panel of `size` (the band of the "window" art).
float TitleBand(Vec2 size);

}  // namespace shell::ui
