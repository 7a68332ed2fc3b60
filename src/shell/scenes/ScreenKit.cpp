#include "shell/scenes/ScreenKit.h"

#include <algorithm>

#include "engine/Audio.h"
#include "engine/BackHandler.h"

namespace shell::ui {

GameObject* Panel(engine::Engine& e, const std::string& name, Vec2 at, Vec2 size, GameObject* parent, Color tint,
                  const std::string& sprite) {
  GameObject* o = e.CreateObject(name, parent);
  o->transform.position = at;
  o->transform.size = size;
  auto* image = o->AddComponent<engine::Image>();
  image->sprite = sprite;
  image->color = tint;
  return o;
}

engine::Text* Label(engine::Engine& e, const std::string& name, const std::string& text, Vec2 at, Vec2 size,
                    int fontSize, GameObject* parent, Color color, bool bold) {
  GameObject* o = e.CreateObject(name, parent);
  o->transform.position = at;
  o->transform.size = size;
  auto* t = o->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  t->bold = bold;
  return t;
}

engine::Button* MakeButton(engine::Engine& e, const std::string& name, const std::string& label, Vec2 at, Vec2 size,
                           GameObject* parent, Color tint, std::function<void()> onClick) {
  GameObject* o = Panel(e, name, at, size, parent, tint, "button");
  auto* button = o->AddComponent<engine::Button>();
  // The listener keeps a reference to the engine and owns the moved callback, so the engine must
  // outlive the button. The callback must hold a function, since it is called without a check.
  button->onClick.AddListener([&e, onClick = std::move(onClick)] {
    e.audio().Play("click");
    onClick();
  });
  // Buttons 80 units tall or more get 32-point text and lower ones 26.
  Label(e, name + "Label", label, {0, 0}, size, size.y >= 80 ? 32 : 26, o, kInk, true);
  return button;
}

engine::InputField* Field(engine::Engine& e, const std::string& name, const std::string& placeholder, Vec2 at,
                          GameObject* parent, engine::InputContentType type, int limit) {
  GameObject* o = Panel(e, name, at, {520, 72}, parent, {245, 247, 252, 255}, "panel");
  auto* field = o->AddComponent<engine::InputField>();
  field->placeholder = placeholder;
  field->contentType = type;
  field->characterLimit = limit;
  return field;
}

engine::Toggle* Switch(engine::Engine& e, const std::string& name, const std::string& label, Vec2 at,
                       GameObject* parent) {
  GameObject* o = Panel(e, name, at, {180, 64}, parent, kNeutral, "button");
  auto* toggle = o->AddComponent<engine::Toggle>();
  auto* image = o->GetComponent<engine::Image>();
  auto* text = Label(e, name + "Label", label, {0, 0}, {180, 64}, 26, o, kInk, true);
  // The look gets the very image and text made above, so it needs no lookups per frame.
  o->AddComponent<SwitchLook>(toggle, image, text);
  return toggle;
}

void SwitchLook::Update() {
  bool on = toggle->isOn();
  image->color = on ? kPrimary : kNeutral;
  text->color = on ? kInk : kMuted;
}

GameObject* Dialog(engine::Engine& e, const std::string& name, Vec2 panelSize, GameObject* parent,
                   GameObject** panelOut, bool titled) {
  GameObject* backdrop = Panel(e, name, {360, 640}, {720, 1280}, parent, {0, 0, 0, 170}, "dim");
  backdrop->GetComponent<engine::Image>()->raycastTarget = true;
  GameObject* panel = Panel(e, name + "Panel", {0, 0}, panelSize, backdrop, titled ? kPanel : Color{44, 54, 96, 255},
                            titled ? "window" : "panel");
  if (panelOut) *panelOut = panel;
  backdrop->AddComponent<FocusOnOpen>();
  backdrop->AddComponent<engine::BackHandler>()->onBack.AddListener([backdrop] { backdrop->SetActive(false); });
  return backdrop;
}

void BackPresses(GameObject* dialog, std::vector<engine::Button*> buttons) {
  auto* handler = dialog->GetComponent<engine::BackHandler>();
  if (!handler) handler = dialog->AddComponent<engine::BackHandler>();
  handler->onBack.RemoveAllListeners();
  // The buttons are the dialog's own, so they live as long as its handler.
  handler->onBack.AddListener([buttons = std::move(buttons)] {
    for (engine::Button* b : buttons)
      if (b->Click()) return;
  });
}

// The larger share wins: a 620 x 860 panel gives max(107.5, 86.8) = 107.5 units.
float TitleBand(Vec2 size) { return std::max(size.y * 0.125f, size.x * 0.14f); }

engine::Text* DialogTitle(engine::Engine& e, const std::string& name, const std::string& text, GameObject* panel,
                          int fontSize) {
  const Vec2 size = panel->transform.size;
  const float band = TitleBand(size);
  // The panel's origin is its centre and its top edge lies at minus half its height, so an
  // 860-unit panel with a 107.5 band puts the title at -376.25.
  return Label(e, name, text, {0, -size.y / 2 + band / 2}, {size.x - 48, band - 8}, fontSize, panel, kInk, true);
}

}  // namespace shell::ui
