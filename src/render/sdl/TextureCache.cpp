#include "render/sdl/TextureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/RemotePictures.h"
#include "render/art/PixelCanvas.h"
#include "render/art/SpritePainter.h"
#include "render/art/UiArt.h"

namespace render {
namespace {
constexpr size_t kSoftLimit = 384;
constexpr uint64_t kUnusedFrames = 600;
}  // namespace

TextureCache::~TextureCache() {
  for (auto& [key, entry] : entries) SDL_DestroyTexture(entry.texture);
}

int TextureCache::Quantize(float pixels) {
  // A whole size is kept as it is, so the texture is drawn texel for pixel; other sizes (those of
  // animated or scaled objects) share a few rounded-up sizes.
  if (std::fabs(pixels - std::round(pixels)) < 0.01f) return std::clamp(int(std::round(pixels)), 1, 2048);
  int p = std::clamp(int(std::ceil(pixels)), 1, 2048);
  int step = p <= 32 ? 2 : p <= 128 ? 4 : 8;
  return (p + step - 1) / step * step;
}

SDL_Texture* TextureCache::Get(const std::string& key, float width, float height) {
  int w = Quantize(width), h = Quantize(height);
  std::string id = key;
  id += '@';
  id += std::to_string(w);
  id += 'x';
  id += std::to_string(h);
  auto it = entries.find(id);
  if (it == entries.end()) {
    // A downloaded picture draws nothing until its bytes are here, and is not cached before.
    if (engine::RemotePictures::IsRemoteKey(key)) {
      const std::string* png = engine::RemotePictures::Instance().Bytes(key);
      if (!png) return nullptr;
      if (entries.size() >= kSoftLimit) DropUnused();
      it = entries.emplace(id, Entry{Decode(*png), frame}).first;
      it->second.lastUsed = frame;
      return it->second.texture;
    }
    if (entries.size() >= kSoftLimit) DropUnused();
    it = entries.emplace(id, Entry{Paint(key, w, h), frame}).first;
  }
  it->second.lastUsed = frame;
  return it->second.texture;
}

void TextureCache::BeginFrame() { ++frame; }

SDL_Texture* TextureCache::Paint(const std::string& key, int width, int height) {
  PixelCanvas canvas(width, height);
  if (!SpritePainter::Paint(key, canvas)) UiArt::Rounded(canvas);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!texture) return nullptr;
  SDL_UpdateTexture(texture, nullptr, canvas.data(), width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return texture;
}

SDL_Texture* TextureCache::Decode(const std::string& png) {
  // The whole picture becomes the texture; drawing stretches it to the object's size.
  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
  SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!loaded) return nullptr;
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!surface) return nullptr;
  // A downloaded picture is a profile photo: shown as a disc, like every avatar, so its square
  // corners never cover the frame or the turn ring around it.
  if (SDL_LockSurface(surface) == 0) {
    UiArt::MaskToDisc(static_cast<uint8_t*>(surface->pixels), surface->w, surface->h, surface->pitch);
    SDL_UnlockSurface(surface);
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
  SDL_FreeSurface(surface);
  if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return texture;
}

void TextureCache::DropUnused() {
  for (auto it = entries.begin(); it != entries.end();) {
    if (frame - it->second.lastUsed > kUnusedFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace render
