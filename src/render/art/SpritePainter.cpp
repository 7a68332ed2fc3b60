/*
 * Routes a sprite key to the function that draws it. The key is parsed once into a name and a
 * number, the first matching branch paints the canvas, and the result tells the caller whether
 * there was art for the key.
 */
#include "render/art/SpritePainter.h"

#include "render/SpriteKey.h"
#include "render/art/AvatarArt.h"
#include "render/art/BoardArt.h"
#include "render/art/DiceArt.h"
#include "render/art/PawnArt.h"
#include "render/art/PixelCanvas.h"
#include "render/art/UiArt.h"
#include "render/art/WheelArt.h"

namespace render {

// Number limits are part of the branch conditions, so `dice_face` with 7 matches nothing and
// returns false with the canvas untouched. `avatar` starts at 0, while `place_badge` and `wheel`
// start at 1 and have no upper limit here.
bool SpritePainter::Paint(std::string_view key, PixelCanvas& canvas) {
  SpriteKey k = SpriteKey::Parse(key);
  const std::string_view n = k.name;
  // Names are compared whole, so "pawn" does not catch "pawn_top" and the order of the branches is
  // free. A new sprite needs its branch before the final else.
  if (n == "board")
    BoardArt::Paint(canvas);
  else if (n == "pawn")
    PawnArt::Body(canvas);
  else if (n == "pawn_top")
    PawnArt::Top(canvas);
  else if (n == "pawn_top_multiple")
    PawnArt::TopMultiple(canvas);
  else if (n == "highlight_ring")
    PawnArt::HighlightRing(canvas);
  else if (n == "dice_face" && k.param >= 1 && k.param <= 6)
    DiceArt::Face(canvas, k.param);
  else if (n == "dice_shadow")
    DiceArt::Shadow(canvas);
  else if (n == "arrow")
    DiceArt::Arrow(canvas);
  else if (n == "avatar" && k.param >= 0)
    AvatarArt::Paint(canvas, k.param);
  else if (n == "avatar_frame")
    AvatarArt::Frame(canvas);
  else if (n == "timer_ring")
    UiArt::TimerRing(canvas);
  else if (n == "crown")
    UiArt::Crown(canvas);
  else if (n == "place_badge" && k.param >= 1)
    UiArt::PlaceBadge(canvas, k.param);
  else if (n == "left_room")
    UiArt::LeftRoom(canvas);
  else if (n == "home_lock")
    UiArt::HomeLock(canvas);
  else if (n == "prize_label")
    UiArt::PrizeLabel(canvas);
  else if (n == "bubble")
    UiArt::Bubble(canvas);
  else if (n == "panel")
    UiArt::Panel(canvas);
  else if (n == "window")
    UiArt::Window(canvas);
  else if (n == "button")
    UiArt::Button(canvas);
  else if (n == "toggle_on")
    UiArt::Toggle(canvas, true);
  else if (n == "toggle_off")
    UiArt::Toggle(canvas, false);
  else if (n == "coin")
    UiArt::Coin(canvas);
  else if (n == "dim")
    UiArt::Dim(canvas);
  else if (n == "wheel" && k.param >= 1)
    WheelArt::Disk(canvas, k.param);
  else if (n == "wheel_pointer")
    WheelArt::Pointer(canvas);
  else if (n == "wheel_button")
    WheelArt::SpinButton(canvas);
  else
    return false;
  // Reached after any painter has run; the painters themselves report nothing back.
  return true;
}

}  // namespace render
