#pragma once
// Fitting a label's text into its box: a line that is too wide first wraps (when the box is tall
// enough for the lines), then shrinks, down to a floor; what still does not fit is cut with an
// ellipsis. A text that fits keeps its size, so only the labels that would overflow change.
#include <functional>
#include <string>
#include <vector>

namespace render {

struct TextFitResult {
  int pixelSize = 0;
  /// The text as shown: the original, or cut with "…" when even the floor size is too wide.
  std::string text;
  /// The lines at `pixelSize` for the box's width (one entry for a single line).
  std::vector<std::string> lines;
};

/// The smallest text any screen shows: 11 pixels at the default window (414 x 736, the canvas at
/// 0.575), and larger in step with a larger window. A label asks for at least kCanvasUnits (its
/// font size times its object's scale), and fitting never shrinks it below Pixels().
struct TextMinimum {
  static constexpr float kDefaultScale = 414.0f / 720.0f;
  static constexpr float kPixelsAtDefault = 11.0f;
  /// About 19.1: a font size of 20 is the smallest a screen may ask for.
  static constexpr float kCanvasUnits = kPixelsAtDefault / kDefaultScale;
  /// The smallest pixel size for the canvas drawn at `canvasScale`.
  static int Pixels(float canvasScale);
};

class TextFit {
 public:
  /// The width in pixels of one line of text at a pixel size.
  using Measure = std::function<int(const std::string& line, int pixelSize)>;
  /// The smallest share of the asked size a text may shrink to.
  static constexpr float kFloor = 0.62f;

  /// Fits `text` at `pixelSize` into `boxWidth` x `boxHeight` pixels (a height of 0: any number
  /// of lines). A line's height is `lineHeight` x the pixel size. It shrinks to no less than
  /// `minimumPixels` (TextMinimum::Pixels): a text that does not fit at that size wraps or is cut.
  static TextFitResult Fit(const std::string& text, int pixelSize, int boxWidth, int boxHeight, const Measure& measure,
                           float lineHeight = 1.2f, int minimumPixels = 0);
  /// Greedy word wrap at `width` pixels; a word wider than the width stands alone on its line.
  static std::vector<std::string> Wrap(const std::string& text, int pixelSize, int width, const Measure& measure);
  /// The longest start of `text` that, followed by "…", is at most `width` wide (whole UTF-8
  /// characters only; just "…" when nothing fits).
  static std::string Ellipsize(const std::string& text, int pixelSize, int width, const Measure& measure);
};

}  // namespace render
