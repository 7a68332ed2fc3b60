#pragma once
#include <string_view>

namespace render {

class PixelCanvas;

/// Paints the art of a sprite key (docs/SPRITES.md) into a canvas of the texture's size.
/// `emoji:N` comes from the emoji font and `dice_roll` is drawn from the faces by the renderer,
/// so neither is painted here.
class SpritePainter {
 public:
  /// Paints the key's art; false for a key without art (the caller draws the plain rounded look).
  static bool Paint(std::string_view key, PixelCanvas& canvas);
};

}  // namespace render
