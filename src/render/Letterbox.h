#pragma once
#include "engine/Math.h"

namespace render {

/// How the design canvas sits in a window: one uniform scale and the offset of its top-left
/// corner, so the canvas keeps its shape and bars fill the rest.
struct Letterbox {
  float scale = 1;
  float offsetX = 0;
  float offsetY = 0;
  float canvasWidth = 0;
  float canvasHeight = 0;

  /// The largest uniform fit of a canvas into a window of the given pixel size, centred.
  static Letterbox Fit(int windowWidth, int windowHeight, float canvasWidth, float canvasHeight);
  /// A window pixel to a canvas point (points in the bars fall outside 0..canvas size).
  engine::Vec2 ToCanvas(float windowX, float windowY) const;
  /// A canvas point to window pixels.
  engine::Vec2 ToWindow(engine::Vec2 canvasPoint) const;
  /// Whether a canvas point lies on the canvas (not in the bars).
  bool OnCanvas(engine::Vec2 canvasPoint) const;
};

}  // namespace render
