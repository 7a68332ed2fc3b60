#include "render/TextFit.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

std::vector<std::string> Words(const std::string& paragraph) {
  std::vector<std::string> out;
  std::string word;
  for (char c : paragraph) {
    if (c == ' ') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

bool Fits(const std::vector<std::string>& lines, int pixelSize, int boxWidth, int boxHeight,
          const TextFit::Measure& measure, float lineHeight) {
  for (const auto& line : lines)
    if (measure(line, pixelSize) > boxWidth) return false;
  // One line always fits in height: a label's box may be drawn a little shorter than its font.
  if (lines.size() <= 1 || boxHeight <= 0) return true;
  return static_cast<float>(lines.size()) * lineHeight * static_cast<float>(pixelSize) <= static_cast<float>(boxHeight);
}

}  // namespace

std::vector<std::string> TextFit::Wrap(const std::string& text, int pixelSize, int width, const Measure& measure) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string line;
    for (const auto& word : Words(paragraph)) {
      std::string candidate = line.empty() ? word : line + " " + word;
      if (line.empty() || measure(candidate, pixelSize) <= width) {
        line = candidate;
      } else {
        lines.push_back(line);
        line = word;
      }
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string TextFit::Ellipsize(const std::string& text, int pixelSize, int width, const Measure& measure) {
  std::string cut = text;
  while (!cut.empty()) {
    // Drop one whole UTF-8 character (and a space left dangling before the ellipsis).
    size_t end = cut.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
    cut.erase(end);
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    if (measure(cut + kEllipsis, pixelSize) <= width) return cut + kEllipsis;
  }
  return kEllipsis;
}

int TextMinimum::Pixels(float canvasScale) {
  return static_cast<int>(std::ceil(kCanvasUnits * canvasScale - 1e-3f));
}

TextFitResult TextFit::Fit(const std::string& text, int pixelSize, int boxWidth, int boxHeight, const Measure& measure,
                           float lineHeight, int minimumPixels) {
  TextFitResult out{pixelSize, text, {text}};
  if (text.empty() || boxWidth <= 0) return out;
  const int shrunk = static_cast<int>(std::lround(static_cast<float>(pixelSize) * kFloor));
  const int floor = std::max({1, shrunk, std::min(pixelSize, minimumPixels)});
  const bool multiLine = text.find('\n') != std::string::npos;
  if (!multiLine && measure(text, pixelSize) <= boxWidth) return out;
  // Shrink step by step; at each size the text may take as many lines as the box has room for.
  for (int size = pixelSize; size >= floor;
       size = size > floor ? std::max(floor, size - std::max(1, size / 20)) : floor - 1) {
    auto lines = Wrap(text, size, boxWidth, measure);
    if (Fits(lines, size, boxWidth, boxHeight, measure, lineHeight)) return {size, text, lines};
  }
  // At the floor: as many lines as fit, the last one cut.
  size_t room = boxHeight <= 0 ? SIZE_MAX
                               : std::max<size_t>(1, static_cast<size_t>(static_cast<float>(boxHeight) /
                                                                         (lineHeight * static_cast<float>(floor))));
  auto lines = Wrap(text, floor, boxWidth, measure);
  std::vector<std::string> kept;
  for (size_t i = 0; i < lines.size() && kept.size() < room; ++i) {
    bool last = kept.size() + 1 == room || i + 1 == lines.size();
    std::string line = lines[i];
    if (last && i + 1 < lines.size()) {
      // What did not fit is cut here: the rest of the text follows this line.
      std::string rest = line;
      for (size_t j = i + 1; j < lines.size(); ++j) rest += " " + lines[j];
      line = Ellipsize(rest + " ", floor, boxWidth, measure);
    } else if (measure(line, floor) > boxWidth) {
      line = Ellipsize(line, floor, boxWidth, measure);
    }
    kept.push_back(line);
  }
  std::string shown;
  for (size_t i = 0; i < kept.size(); ++i) shown += (i ? "\n" : "") + kept[i];
  return {floor, shown, kept};
}

}  // namespace render
