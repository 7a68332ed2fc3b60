/*
 * Builds two scenes straight from sprites and labels, with no match behind them: a composed
 * mid-game board and a grid of the art. Everything goes through the Sprite and Label helpers,
 * which create one object each; Pawn and Seat combine these into small parent-child groups.
 * Objects without a parent are placed in canvas coordinates, children by an offset from their
 * parent. Register only hands the builders to the engine under their scene names, so they must be
 * registered before either scene is loaded.
 */
#include "app/PreviewScenes.h"

#include <string>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "rules/BoardLayout.h"

namespace app {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using rules::BoardLayout;

GameObject* Sprite(engine::Engine& e, const std::string& name, const std::string& key, Vec2 at, Vec2 size,
                   GameObject* parent = nullptr, Color tint = {255, 255, 255, 255}) {
  GameObject* o = e.CreateObject(name, parent);
  o->transform.position = at;
  o->transform.size = size;
  auto* image = o->AddComponent<engine::Image>();
  image->sprite = key;
  image->color = tint;
  return o;
}

GameObject* Label(engine::Engine& e, const std::string& text, Vec2 at, Vec2 size, int fontSize, GameObject* parent,
                  Color color = {255, 255, 255, 255}, bool bold = false) {
  GameObject* o = e.CreateObject("label", parent);
  o->transform.position = at;
  o->transform.size = size;
  auto* t = o->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  t->bold = bold;
  return o;
}

// A pawn stands with its foot on the point; its cap and ring are children.
GameObject* Pawn(engine::Engine& e, int slot, Vec2 at, float scale, bool joint = false, bool highlight = false) {
  // Body, ring, cap and cap offset all grow with the scale, so the pieces stay aligned: at 0.9 the
  // body is 39.6 wide and the cap sits 8.73 from the point. Only the body takes the slot's colour;
  // ring and cap keep the white default tint.
  Vec2 size{44 * scale, 44 * scale};
  GameObject* pawn = Sprite(e, "pawn", "pawn", {at.x, at.y}, size, nullptr, rules::SlotColor(slot));
  if (highlight) Sprite(e, "highlight", "highlight_ring", {0, 0}, {58 * scale, 58 * scale}, pawn);
  Sprite(e, "top", joint ? "pawn_top_multiple" : "pawn_top", {0, -9.7f * scale}, {22 * scale, 22 * scale}, pawn);
  return pawn;
}

// The index counts along the given slot's own path, so it means nothing without that slot.
Vec2 At(int slot, int pathIndex) { return BoardLayout::CellPosition(BoardLayout::PathCell(slot, pathIndex)); }

void Seat(engine::Engine& e, int slot, Vec2 centre, const std::string& name, int avatar, int face, bool current) {
  Color color = rules::SlotColor(slot);
  GameObject* panel = Sprite(e, "seat" + std::to_string(slot), "panel", centre, {340, 190}, nullptr, color);
  // Seats mirror around x 360, the middle of the 720-wide layout. A centre at x 180 gives side 1,
  // so the avatar is at -95 and the dice at +70; at x 540 the signs flip. Avatars thus face the
  // outer edges and dice the middle.
  bool left = centre.x < 360;
  float side = left ? 1.0f : -1.0f;
  Vec2 avatarAt{-side * 95, -8};
  Sprite(e, "avatar", "avatar:" + std::to_string(avatar), avatarAt, {112, 112}, panel);
  Sprite(e, "frame", "avatar_frame", avatarAt, {120, 120}, panel);
  if (current) {
    GameObject* ring = Sprite(e, "clock", "timer_ring", avatarAt, {140, 140}, panel, {80, 230, 90, 255});
    auto* image = ring->GetComponent<engine::Image>();
    image->fillMethod = engine::FillMethod::Radial360;
    // A fixed share of the ring stands in for a running clock; nothing here changes it afterwards.
    image->fillAmount = 0.62f;
  }
  Label(e, name, {-side * 95, 72}, {150, 32}, 24, panel, {255, 255, 255, 255}, true);
  Vec2 diceAt{side * 70, -10};
  GameObject* dice = Sprite(e, "dice", "dice_face:" + std::to_string(face), diceAt, {88, 88}, panel);
  // The shadow and arrow are children of the dice, so they follow it to either side. Seats not on
  // turn get the shadow, and the arrow appears only for slot 0 on its turn.
  if (!current) Sprite(e, "shadow", "dice_shadow", {0, 0}, {88, 88}, dice);
  if (current && slot == 0) Sprite(e, "arrow", "arrow", {0, -75}, {40, 48}, dice);
  GameObject* prize = Sprite(e, "prize", "prize_label", {side * 70, 62}, {140, 40}, panel);
  Sprite(e, "coin", "coin", {-48, 0}, {30, 30}, prize);
  Label(e, "1 800", {10, 0}, {90, 34}, 22, prize, {90, 50, 0, 255}, true);
}

void BuildBoard(engine::Engine& e) {
  Sprite(e, "board", "board", BoardLayout::Center(), {720, 720});
  for (int slot = 1; slot < 4; ++slot) {
    const auto& stretch = BoardLayout::HomeStretch(slot);
    // Of the slots walked, only slot 2 gets a lock, on the first cell of its home stretch.
    if (slot == 2) Sprite(e, "lock", "home_lock", BoardLayout::CellPosition(stretch[0]), {34, 34});
  }
  // Pawns in base, out on the ring, a stack of three, a joint, and two in the home.
  for (int slot = 0; slot < 4; ++slot)
    for (int i = slot == 0 ? 2 : 1; i < 4; ++i) Pawn(e, slot, BoardLayout::BasePositions(slot)[size_t(i)], 1.0f);
  Pawn(e, 1, At(1, 30), 1.0f);
  Pawn(e, 2, At(2, 5), 1.0f);
  // A joint is drawn as two pawns on the very same point, both with the joined cap.
  Pawn(e, 3, At(3, 20), 1.0f, true);
  Pawn(e, 3, At(3, 20), 1.0f, true);
  // The stack spreads three slightly smaller pawns around one cell centre, 6.67 to either side of
  // the middle one, and highlights only slot 0's.
  Vec2 stack = At(0, 9);
  Pawn(e, 2, {stack.x - 6.67f, stack.y}, 0.9f);
  Pawn(e, 1, {stack.x, stack.y}, 0.9f);
  Pawn(e, 0, {stack.x + 6.67f, stack.y}, 0.9f, false, true);
  Pawn(e, 0, At(0, 3), 1.0f, false, true);
  Seat(e, 1, {180, 130}, "Maya", 1, 4, false);
  Seat(e, 2, {540, 130}, "Bot Rolo", 12, 2, false);
  Seat(e, 0, {180, 1150}, "You", 0, 6, true);
  Seat(e, 3, {540, 1150}, "Tariq", 7, 3, false);
  // Find relies on the names Seat gives its panels, so the seats have to be built before these
  // lines.
  GameObject* winner = e.Find("seat2");
  Sprite(e, "crown", "crown", {75, -95}, {60, 44}, winner);
  Sprite(e, "place", "place_badge:1", {-140, -65}, {56, 64}, winner);
  GameObject* gone = e.Find("seat3");
  // The offset and size repeat those of the avatar in a right-hand seat (side -1 gives 95, -8), so
  // the mark covers it exactly. Moving the avatar in Seat means moving this too.
  Sprite(e, "left", "left_room", {95, -8}, {112, 112}, gone);
  GameObject* bubble = Sprite(e, "bubble", "bubble", {250, 250}, {130, 100});
  Sprite(e, "emoji", "emoji:1", {0, -10}, {60, 60}, bubble);
  GameObject* chat = Sprite(e, "chat", "bubble", {470, 1010}, {220, 80});
  Label(e, "Good luck!", {0, -8}, {200, 40}, 24, chat);
}

void BuildGallery(engine::Engine& e) {
  const char* keys[] = {"pawn",           "pawn_top",      "pawn_top_multiple",
                        "highlight_ring", "dice_face:1",   "dice_face:2",
                        "dice_face:3",    "dice_face:4",   "dice_face:5",
                        "dice_face:6",    "dice_roll",     "dice_shadow",
                        "arrow",          "avatar_frame",  "timer_ring",
                        "crown",          "place_badge:1", "place_badge:2",
                        "place_badge:3",  "place_badge:4", "left_room",
                        "home_lock",      "prize_label",   "bubble",
                        "panel",          "window",        "button",
                        "toggle_on",      "toggle_off",    "coin",
                        "emoji:0",        "emoji:40",      "no_such_key"};
  int i = 0;
  for (const char* key : keys) {
    // Six columns at a pitch of 120: index 13 lands in column 1, row 2, at (180, 300). The 33 keys
    // end in row 5 at y 660. A 37th key would open row 6 at y 780 and run into the avatars, which
    // start at y 800.
    Vec2 at{60 + float(i % 6) * 120, 60 + float(i / 6) * 120};
    GameObject* o = Sprite(e, key, key, at, {100, 100}, nullptr,
                           std::string(key) == "pawn" ? rules::SlotColor(0) : Color{255, 255, 255, 255});
    if (std::string(key) == "dice_roll") {
      // This key alone gets an animator; its state is added first so that Play can name it.
      auto* animator = o->AddComponent<engine::Animator>();
      animator->AddState("roll", 0.8, true);
      animator->Play("roll");
    }
    ++i;
  }
  // The avatars use the same six columns below the keys; the last, 15, lands at (420, 1040).
  for (int a = 0; a < 16; ++a)
    Sprite(e, "avatar", "avatar:" + std::to_string(a), {60 + float(a % 6) * 120, 800 + float(a / 6) * 120}, {104, 104});
}

}  // namespace

void PreviewScenes::Register(engine::Engine& engine) {
  engine.scenes().Register(kBoard, BuildBoard);
  engine.scenes().Register(kGallery, BuildGallery);
}

}  // namespace app
