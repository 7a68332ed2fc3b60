#pragma once
#include <algorithm>

#include "engine/Math.h"
#include "render/art/PixelCanvas.h"

namespace render {

/// Art drawn in a 100 x 100 design box that is stretched to the canvas: points and lengths in box
/// units map to pixels, so one drawing serves every texture size.
struct ArtBox {
  explicit ArtBox(const PixelCanvas& canvas)
      : sx(canvas.width() / 100.0f),
        sy(canvas.height() / 100.0f),
        w(float(canvas.width())),
        h(float(canvas.height())) {}
  float sx;
  float sy;
  float w;
  float h;
  engine::Vec2 P(float x, float y) const { return {x * sx, y * sy}; }
  /// A length in box units (the smaller of the two scales, so circles stay round).
  float L(float v) const { return v * std::min(sx, sy); }
};

}  // namespace render
