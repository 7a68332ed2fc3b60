#pragma once

namespace render {

class PixelCanvas;

/// The die: faces with pips, the shadow over a die that may not roll and the pointer arrow.
class DiceArt {
 public:
  /// A face with `pips` pips (1..6; other values give a blank face).
  static void Face(PixelCanvas& canvas, int pips);
  static void Shadow(PixelCanvas& canvas);
  /// The arrow, pointing down at the die under it.
  static void Arrow(PixelCanvas& canvas);
};

}  // namespace render
