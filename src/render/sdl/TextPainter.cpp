#include "render/sdl/TextPainter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "engine/Log.h"
#include "render/TextFit.h"
#include "render/sdl/FontFiles.h"

namespace render {
namespace {
// Reaching this size starts a sweep; it is no hard cap, since entries in recent use survive.
constexpr size_t kSoftLimit = 512;
constexpr uint64_t kUnusedFrames = 120;
// Noto Color Emoji holds bitmaps of one size; asking for it gives the sharpest picture.
constexpr int kEmojiNativeSize = 109;
}  // namespace

TextPainter::TextPainter(SDL_Renderer* r) : renderer(r) {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    engine::Log::Warning(std::string("text: SDL_ttf failed to start: ") + TTF_GetError());
    return;
  }
  regularPath = FontFiles::Regular();
  boldPath = FontFiles::Bold();
  // A missing bold file only costs the weight: ready() looks at the regular path alone.
  if (boldPath.empty()) boldPath = regularPath;
  if (regularPath.empty()) engine::Log::Warning("text: DejaVu Sans not found; install fonts-dejavu-core");
}

TextPainter::~TextPainter() {
  // The SDL renderer must still exist here, so SdlRenderer declares its window before this
  // painter.
  for (auto& [key, entry] : cache) SDL_DestroyTexture(entry.text.texture);
  for (auto& [key, font] : fonts) TTF_CloseFont(font);
  if (emojiFont) TTF_CloseFont(emojiFont);
  if (TTF_WasInit()) TTF_Quit();
}

// The outline is part of the key because it is a setting of the font object itself. A failed open
// is stored as null, so it is not retried on later calls.
TTF_Font* TextPainter::Font(int pixelSize, bool bold, int outline) {
  auto key = std::make_tuple(pixelSize, bold, outline);
  if (auto it = fonts.find(key); it != fonts.end()) return it->second;
  TTF_Font* font = TTF_OpenFont((bold ? boldPath : regularPath).c_str(), pixelSize);
  if (font && outline > 0) TTF_SetFontOutline(font, outline);
  fonts[key] = font;
  return font;
}

TextTexture TextPainter::Text(const std::string& text, int pixelSize, bool bold, int wrapWidth, int align,
                              int outline) {
  if (!ready() || text.empty()) return {};
  pixelSize = std::clamp(pixelSize, 4, 400);
  std::string id = text;
  id += '\x1f';
  id += std::to_string(pixelSize) + (bold ? "b" : "r") + std::to_string(wrapWidth) + "a" + std::to_string(align) + "o" +
        std::to_string(outline);
  if (auto it = cache.find(id); it != cache.end()) {
    it->second.lastUsed = frame;
    return it->second.text;
  }
  TTF_Font* font = Font(pixelSize, bold, outline);
  if (!font) return {};
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* surface = nullptr;
  // The lines are broken where the plain font breaks them, for the outline too: an outlined
  // font is wider, and wrapping it on its own would draw its copy with other lines under the text.
  std::string shown = text;
  if (wrapWidth > 0) {
    TTF_Font* plain = Font(pixelSize, bold, 0);
    auto measure = [plain](const std::string& line, int) {
      int w = 0;
      if (plain && !line.empty()) TTF_SizeUTF8(plain, line.c_str(), &w, nullptr);
      return w;
    };
    const auto lines = TextFit::Wrap(text, pixelSize, wrapWidth, measure);
    shown.clear();
    for (size_t i = 0; i < lines.size(); ++i) shown += (i ? "\n" : "") + lines[i];
  }
  if (shown.find('\n') != std::string::npos) {
    TTF_SetFontWrappedAlign(font, align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                               : TTF_WRAPPED_ALIGN_CENTER);
    surface = TTF_RenderUTF8_Blended_Wrapped(font, shown.c_str(), white, 0);  // at its line breaks only
  } else {
    surface = TTF_RenderUTF8_Blended(font, shown.c_str(), white);
  }
  if (!surface) return {};
  TextTexture out{SDL_CreateTextureFromSurface(renderer, surface), surface->w, surface->h};
  SDL_FreeSurface(surface);
  if (cache.size() >= kSoftLimit) DropUnused();
  cache[id] = Entry{out, frame};
  return out;
}

const TextFitResult& TextPainter::Fit(const std::string& text, int pixelSize, bool bold, int boxWidth, int boxHeight,
                                      int minimumPixels) {
  std::string id = text;
  id += '\x1f';
  id += std::to_string(pixelSize) + (bold ? "b" : "r") + std::to_string(boxWidth) + "x" + std::to_string(boxHeight) +
        "m" + std::to_string(minimumPixels);
  if (auto it = fits.find(id); it != fits.end()) return it->second;
  if (fits.size() >= 4 * kSoftLimit) fits.clear();  // labels whose text changes often (clocks, counters)
  TextFitResult result;
  if (!ready()) {
    result = {pixelSize, text, {text}};
  } else {
    auto measure = [this, bold](const std::string& line, int size) {
      TTF_Font* font = Font(std::clamp(size, 4, 400), bold, 0);
      int w = 0;
      if (font && !line.empty()) TTF_SizeUTF8(font, line.c_str(), &w, nullptr);
      return w;
    };
    TTF_Font* font = Font(std::clamp(pixelSize, 4, 400), bold, 0);
    float lineHeight = font && pixelSize > 0 ? float(TTF_FontLineSkip(font)) / float(pixelSize) : 1.2f;
    result = TextFit::Fit(text, pixelSize, boxWidth, boxHeight, measure, lineHeight, minimumPixels);
  }
  return fits.emplace(id, std::move(result)).first->second;
}

TextTexture TextPainter::Emoji(const std::string& glyph) {
  if (glyph.empty()) return {};
  std::string id = "\x1e" + glyph;
  if (auto it = cache.find(id); it != cache.end()) {
    it->second.lastUsed = frame;
    return it->second.text;
  }
  if (!emojiTried) {
    // Set before the attempt, so a missing font is searched for and reported once.
    emojiTried = true;
    std::string path = FontFiles::Emoji();
    if (!path.empty()) emojiFont = TTF_OpenFont(path.c_str(), kEmojiNativeSize);
    if (!emojiFont) engine::Log::Warning("text: Noto Color Emoji not found; install fonts-noto-color-emoji");
  }
  if (!emojiFont) return {};
  SDL_Surface* surface = TTF_RenderUTF8_Blended(emojiFont, glyph.c_str(), SDL_Color{255, 255, 255, 255});
  if (!surface) return {};
  TextTexture out{SDL_CreateTextureFromSurface(renderer, surface), surface->w, surface->h};
  SDL_FreeSurface(surface);
  // Emoji stay: the table is small.
  cache[id] = Entry{out, UINT64_MAX / 2};
  return out;
}

void TextPainter::BeginFrame() { ++frame; }

void TextPainter::DropUnused() {
  for (auto it = cache.begin(); it != cache.end();) {
    // Last used at frame 100, an entry survives frame 220 and goes at 221. The first test guards
    // the unsigned subtraction, which would wrap for the UINT64_MAX / 2 stamp.
    if (it->second.lastUsed < UINT64_MAX / 2 && frame - it->second.lastUsed > kUnusedFrames) {
      SDL_DestroyTexture(it->second.text.texture);
      it = cache.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace render
