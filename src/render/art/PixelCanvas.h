#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Math.h"

namespace render {

/// An RGBA picture (straight alpha, bytes in R, G, B, A order) that code-made art is painted into.
/// Shapes are given as signed distance functions in pixel units, so every edge is anti-aliased.
class PixelCanvas {
 public:
  using Sdf = std::function<float(engine::Vec2)>;
  using Paint = std::function<engine::Color(engine::Vec2)>;
  /// A colour that depends on the row only (y, in pixels): taken once a row.
  using RowPaint = std::function<engine::Color(float)>;

  PixelCanvas(int width, int height);
  int width() const { return w; }
  int height() const { return h; }
  const uint8_t* data() const { return pixels.data(); }
  engine::Color At(int x, int y) const;

  /// Paints the shape (distance < 0 inside) in one colour over the bounding box given.
  void Fill(float x0, float y0, float x1, float y1, const Sdf& shape, engine::Color color);
  /// Paints the shape with a colour that depends on the point (gradients, patterns).
  void Fill(float x0, float y0, float x1, float y1, const Sdf& shape, const Paint& paint);
  /// Paints the shape over the whole canvas.
  void FillAll(const Sdf& shape, engine::Color color) { Fill(0, 0, float(w), float(h), shape, color); }
  void FillAll(const Sdf& shape, const Paint& paint) { Fill(0, 0, float(w), float(h), shape, paint); }
  /// The same picture as FillAll, sooner, for shapes whose value is never more than the true
  /// distance to their edge (boxes, rounded boxes, circles, segments, their unions, intersections
  /// and insets; not a stretched ellipse): runs of pixels wholly inside or outside are stepped
  /// over without measuring each one.
  void FillAllExact(const Sdf& shape, engine::Color color);
  void FillAllExact(const Sdf& shape, const Paint& paint);
  void FillAllExact(const Sdf& shape, const RowPaint& paint);
  /// Blends one pixel with a coverage of 0..1 ("over" compositing).
  void Blend(int x, int y, engine::Color color, float coverage);

 private:
  /// FillAllExact's walk, with `paint`, or else the colour of `rows` for each row, or else `color`.
  void FillRuns(const Sdf& shape, const Paint* paint, const RowPaint* rows, engine::Color color);
  int w;
  int h;
  std::vector<uint8_t> pixels;
};

/// A colour with its alpha scaled (0..1).
engine::Color WithAlpha(engine::Color c, float alpha);
/// A colour mixed towards another: t = 0 gives a, t = 1 gives b (alpha mixed too).
engine::Color Mix(engine::Color a, engine::Color b, float t);
/// A vertical gradient paint from `top` at y0 to `bottom` at y1.
PixelCanvas::Paint VerticalGradient(float y0, float y1, engine::Color top, engine::Color bottom);
/// The same gradient as a paint by rows (for FillAllExact).
PixelCanvas::RowPaint VerticalGradientRows(float y0, float y1, engine::Color top, engine::Color bottom);

}  // namespace render
