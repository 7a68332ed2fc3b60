#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;

namespace render {

/// The sprite textures: each key's art is painted once per size and kept, so drawing a frame only
/// copies textures. Fractional sizes are rounded up to a few pixels so that objects whose size
/// animates share textures; entries not used for a while are dropped when the cache grows large.
class TextureCache {
 public:
  explicit TextureCache(SDL_Renderer* renderer) : renderer(renderer) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  /// The texture of `key` for a picture of about `width` x `height` pixels.
  SDL_Texture* Get(const std::string& key, float width, float height);
  /// Marks the start of a frame (for dropping unused textures).
  void BeginFrame();
  size_t size() const { return entries.size(); }
  /// The texture size a requested size is rounded to: whole sizes exactly, others up to a step.
  static int Quantize(float pixels);

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    uint64_t lastUsed = 0;
  };
  SDL_Texture* Paint(const std::string& key, int width, int height);
  /// A texture of a downloaded PNG picture (nullptr when it cannot be read).
  SDL_Texture* Decode(const std::string& png);
  void DropUnused();

  SDL_Renderer* renderer;
  std::unordered_map<std::string, Entry> entries;
  uint64_t frame = 0;
};

}  // namespace render
