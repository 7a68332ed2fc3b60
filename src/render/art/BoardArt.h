#pragma once

namespace render {

class PixelCanvas;

/// The board picture, drawn from rules::BoardLayout so squares and picture agree: four coloured
/// bases with their pawn places, the white ring squares, coloured start squares, star squares,
/// the home stretches and the centre split into the four home triangles.
class BoardArt {
 public:
  /// Paints the whole 15 x 15 board over the canvas (any size; cells scale with it).
  static void Paint(PixelCanvas& canvas);
};

}  // namespace render
