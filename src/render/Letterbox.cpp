/*
 * Computes the fit of the canvas in a window and maps points both ways with the same scale and
 * offsets.
 */
#include "render/Letterbox.h"

#include <algorithm>

namespace render {

Letterbox Letterbox::Fit(int windowWidth, int windowHeight, float canvasWidth, float canvasHeight) {
  Letterbox box;
  box.canvasWidth = canvasWidth;
  box.canvasHeight = canvasHeight;
  // Leaves scale 1 and offsets 0, so ToCanvas still has a nonzero divisor.
  if (windowWidth <= 0 || windowHeight <= 0 || canvasWidth <= 0 || canvasHeight <= 0) return box;
  // A 1080x1280 window and a 720x1280 canvas give min(1.5, 1) = 1, with offsetX 180 and offsetY 0.
  box.scale = std::min(windowWidth / canvasWidth, windowHeight / canvasHeight);
  box.offsetX = (windowWidth - canvasWidth * box.scale) / 2;
  box.offsetY = (windowHeight - canvasHeight * box.scale) / 2;
  return box;
}

engine::Vec2 Letterbox::ToCanvas(float windowX, float windowY) const {
  return {(windowX - offsetX) / scale, (windowY - offsetY) / scale};
}

engine::Vec2 Letterbox::ToWindow(engine::Vec2 p) const { return {offsetX + p.x * scale, offsetY + p.y * scale}; }

bool Letterbox::OnCanvas(engine::Vec2 p) const {
  return p.x >= 0 && p.y >= 0 && p.x <= canvasWidth && p.y <= canvasHeight;
}

}  // namespace render
