#pragma once

namespace render {

class PixelCanvas;

/// The avatar table's pictures, drawn by code: ten people and six animals and characters.
class AvatarArt {
 public:
  static constexpr int kCount = 16;
  /// Paints avatar `index` (wrapped into 0..kCount-1) as a round picture.
  static void Paint(PixelCanvas& canvas, int index);
  /// The round frame around an avatar (white, so the slot-colour tint shows).
  static void Frame(PixelCanvas& canvas);
};

}  // namespace render
