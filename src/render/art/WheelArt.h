#pragma once

namespace render {

class PixelCanvas;

/// The fortune wheel's pictures: the disk of coloured sectors, the pointer above it and the gold
/// spin button.
class WheelArt {
 public:
  /// A round disk of `sectors` equal coloured sectors with white spokes between them and a gold rim
  /// with studs; the first sector's middle points straight up, the others follow clockwise. The
  /// labels are separate objects, so the disk carries no text.
  static void Disk(PixelCanvas& canvas, int sectors);
  /// A red pointer with a gold edge, its tip at the bottom of the canvas.
  static void Pointer(PixelCanvas& canvas);
  /// A rounded gold button (drawn in its own colours: the wheel dims it with the tint's alpha only).
  static void SpinButton(PixelCanvas& canvas);
};

}  // namespace render
