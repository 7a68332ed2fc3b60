#pragma once

namespace render {

class PixelCanvas;

/// The table's screen elements and the plain widgets: rings, badges, marks, labels, bubbles,
/// panels, windows, buttons, switches, the coin and the backdrop.
class UiArt {
 public:
  /// A full ring (white); the renderer shows the filled part of it.
  static void TimerRing(PixelCanvas& canvas);
  static void Crown(PixelCanvas& canvas);
  /// The medal behind a place number (1 gold, 2 silver, 3 bronze, 4 steel); the renderer writes the digit.
  static void PlaceBadge(PixelCanvas& canvas, int place);
  static void LeftRoom(PixelCanvas& canvas);
  static void HomeLock(PixelCanvas& canvas);
  static void PrizeLabel(PixelCanvas& canvas);
  static void Bubble(PixelCanvas& canvas);
  static void Panel(PixelCanvas& canvas);
  static void Window(PixelCanvas& canvas);
  static void Button(PixelCanvas& canvas);
  static void Toggle(PixelCanvas& canvas, bool on);
  static void Coin(PixelCanvas& canvas);
  static void Dim(PixelCanvas& canvas);
  /// The look of a key without art of its own: a white rounded rectangle (tinted when drawn).
  static void Rounded(PixelCanvas& canvas);
  /// Clears what lies outside the disc inscribed in an RGBA picture (`pitch` bytes a row), with a
  /// soft edge: a square photo becomes a round avatar.
  static void MaskToDisc(unsigned char* rgba, int width, int height, int pitch);
};

}  // namespace render
