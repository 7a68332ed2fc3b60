#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "render/TextFit.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace render {

/// A rendered line or block of text, white (the draw tints it), with its size in pixels.
struct TextTexture {
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
};

/// Text with SDL2_ttf and DejaVu Sans, and emoji pictures from Noto Color Emoji. Rendered texts
/// are kept while they are shown, so a static label costs one texture copy a frame.
class TextPainter {
 public:
  explicit TextPainter(SDL_Renderer* renderer);
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  /// Whether the text font could be opened (texts are skipped without it).
  bool ready() const { return !regularPath.empty(); }
  /// `text` at `pixelSize`; wrapped to `wrapWidth` pixels when it is wider (0: never wrap). With
  /// `outline` > 0 it is the text's outline of that many pixels instead (drawn dark under light
  /// text so it reads on light panels too); it is `outline` pixels larger on every side.
  TextTexture Text(const std::string& text, int pixelSize, bool bold, int wrapWidth, int align, int outline = 0);
  /// How `text` at `pixelSize` fits a box of `boxWidth` x `boxHeight` pixels (see TextFit); kept
  /// with the rendered texts, so a static label is measured once.
  const TextFitResult& Fit(const std::string& text, int pixelSize, bool bold, int boxWidth, int boxHeight,
                           int minimumPixels);
  /// The colour picture of one emoji (UTF-8), at the font's native size; null texture when missing.
  TextTexture Emoji(const std::string& glyph);
  void BeginFrame();

 private:
  TTF_Font* Font(int pixelSize, bool bold, int outline);
  struct Entry {
    TextTexture text;
    uint64_t lastUsed = 0;
  };
  void DropUnused();

  SDL_Renderer* renderer;
  std::string regularPath;
  std::string boldPath;
  std::map<std::tuple<int, bool, int>, TTF_Font*> fonts;
  TTF_Font* emojiFont = nullptr;
  bool emojiTried = false;
  std::unordered_map<std::string, Entry> cache;
  std::unordered_map<std::string, TextFitResult> fits;
  uint64_t frame = 0;
};

}  // namespace render
