#pragma once

namespace render {

class PixelCanvas;

/// The pawn pictures: the body (light greys, so the slot-colour tint shows through), the white top
/// cap, the joint's double cap and the ring around a pawn that may be chosen.
class PawnArt {
 public:
  static void Body(PixelCanvas& canvas);
  static void Top(PixelCanvas& canvas);
  static void TopMultiple(PixelCanvas& canvas);
  static void HighlightRing(PixelCanvas& canvas);
};

}  // namespace render
