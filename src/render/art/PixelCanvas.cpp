#include "render/art/PixelCanvas.h"

#include <algorithm>
#include <cmath>

namespace render {

// Sizes below 1 become 1. The buffer is sized from the members w and h, so they must stay declared
// before it.
PixelCanvas::PixelCanvas(int width, int height)
    : w(std::max(width, 1)), h(std::max(height, 1)), pixels(size_t(w) * size_t(h) * 4, 0) {}

engine::Color PixelCanvas::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= w || y >= h) return {0, 0, 0, 0};
  const uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void PixelCanvas::Blend(int x, int y, engine::Color c, float coverage) {
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  float sa = (c.a / 255.0f) * std::clamp(coverage, 0.0f, 1.0f);
  if (sa <= 0) return;
  uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
  // Over nothing, or opaque: the colour itself (what the blend below comes to, without its sums;
  // most of a big sprite's pixels are one of these).
  if (p[3] == 0 || sa >= 1) {
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = static_cast<uint8_t>(std::clamp(sa * 255.0f + 0.5f, 0.0f, 255.0f));
    return;
  }
  float da = p[3] / 255.0f;
  float oa = sa + da * (1 - sa);
  auto channel = [&](uint8_t dst, uint8_t src) {
    float v = (src * sa + dst * da * (1 - sa)) / oa;
    return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
  };
  p[0] = channel(p[0], c.r);
  p[1] = channel(p[1], c.g);
  p[2] = channel(p[2], c.b);
  p[3] = static_cast<uint8_t>(std::clamp(oa * 255.0f + 0.5f, 0.0f, 255.0f));
}

void PixelCanvas::Fill(float x0, float y0, float x1, float y1, const Sdf& shape, engine::Color color) {
  Fill(x0, y0, x1, y1, shape, [color](engine::Vec2) { return color; });
}

void PixelCanvas::Fill(float x0, float y0, float x1, float y1, const Sdf& shape, const Paint& paint) {
  // Coverage reaches half a pixel beyond the outline, so the box grows by a pixel before it is cut
  // to the canvas.
  int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
  int ix1 = std::min(w, int(std::ceil(x1)) + 1), iy1 = std::min(h, int(std::ceil(y1)) + 1);
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) {
      engine::Vec2 p{x + 0.5f, y + 0.5f};
      // Distance -0.5 gives full coverage, 0 gives half and +0.5 none.
      float coverage = std::clamp(0.5f - shape(p), 0.0f, 1.0f);
      if (coverage > 0) Blend(x, y, paint(p), coverage);
    }
}

void PixelCanvas::FillAllExact(const Sdf& shape, engine::Color color) { FillRuns(shape, nullptr, nullptr, color); }

void PixelCanvas::FillAllExact(const Sdf& shape, const Paint& paint) { FillRuns(shape, &paint, nullptr, {}); }

void PixelCanvas::FillAllExact(const Sdf& shape, const RowPaint& paint) { FillRuns(shape, nullptr, &paint, {}); }

void PixelCanvas::FillRuns(const Sdf& shape, const Paint* paint, const RowPaint* rows, engine::Color color) {
  // A pixel k columns on from one at distance d lies at a distance of d - k or more: when d is
  // half a pixel or more outside the edge, so are the next floor(d - 0.5) pixels, and likewise
  // inside. The margin keeps rounding on the safe side.
  constexpr float kMargin = 1e-3f;
  for (int y = 0; y < h; ++y) {
    if (rows) color = (*rows)(y + 0.5f);
    for (int x = 0; x < w;) {
      engine::Vec2 p{x + 0.5f, y + 0.5f};
      float d = shape(p);
      if (d >= 0.5f) {
        x += 1 + std::max(0, int(d - 0.5f - kMargin));
      } else if (d <= -0.5f) {
        int end = std::min(w, x + 1 + std::max(0, int(-d - 0.5f - kMargin)));
        if (paint)
          for (; x < end; ++x) Blend(x, y, (*paint)({x + 0.5f, y + 0.5f}), 1);
        else
          for (; x < end; ++x) Blend(x, y, color, 1);
      } else {
        float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
        if (coverage > 0) Blend(x, y, paint ? (*paint)(p) : color, coverage);
        ++x;
      }
    }
  }
}

engine::Color WithAlpha(engine::Color c, float alpha) {
  c.a = static_cast<unsigned char>(std::clamp(c.a * alpha, 0.0f, 255.0f));
  return c;
}

engine::Color Mix(engine::Color a, engine::Color b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  auto m = [t](unsigned char p, unsigned char q) { return static_cast<unsigned char>(p + (q - p) * t + 0.5f); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

PixelCanvas::Paint VerticalGradient(float y0, float y1, engine::Color top, engine::Color bottom) {
  // With y1 not below y0 the paint is `top` everywhere, which avoids a division by zero.
  return [=](engine::Vec2 p) { return Mix(top, bottom, y1 > y0 ? (p.y - y0) / (y1 - y0) : 0); };
}

PixelCanvas::RowPaint VerticalGradientRows(float y0, float y1, engine::Color top, engine::Color bottom) {
  return [=](float y) { return Mix(top, bottom, y1 > y0 ? (y - y0) / (y1 - y0) : 0); };
}

}  // namespace render
