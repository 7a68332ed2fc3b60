#pragma once
#include <memory>
#include <string>
#include <vector>

#include "render/DrawItem.h"
#include "render/Renderer.h"
#include "render/sdl/SdlInput.h"
#include "render/sdl/SdlWindow.h"
#include "render/sdl/TextPainter.h"
#include "render/sdl/TextureCache.h"

namespace render {

/// Draws the loaded scenes into the game window: the draw list of SceneWalker, images from the
/// texture cache (tint, fill fraction, rotation), texts and emoji, animated keys (the rolling die,
/// the pulsing highlight ring, the bobbing arrow) and a short notice on top.
class SdlRenderer : public Renderer {
 public:
  explicit SdlRenderer(std::unique_ptr<SdlWindow> window);
  ~SdlRenderer() override;

  bool PumpEvents(engine::Engine& engine) override { return input.Pump(engine); }
  /// Draws the frame, shows it, and remembers what it showed (for Look).
  void RenderFrame(const engine::Engine& engine) override;
  engine::FramePacer::Look Look(const engine::Engine& engine) override;
  void WaitForEvent(double seconds) override;
  double DisplayRate() const override;
  bool SaveScreenshot(const engine::Engine& engine, const std::string& path) override;
  void InjectClick(engine::Engine& engine, engine::Vec2 canvasPoint) override { input.PushClick(canvasPoint); }
  /// Shows a short line of text over the screen for `seconds` of wall time (share, errors).
  void ShowNotice(const std::string& text, double seconds = 2.5);
  SdlInput& inputHandler() { return input; }
  SdlWindow& sdlWindow() { return *window; }

 private:
  void Draw(const engine::Engine& engine);
  void DrawImage(const DrawItem& item, double time);
  void DrawText(const DrawItem& item, double time);
  /// A field's count against its limit (inside it, on the right, while it has the focus or is
  /// full), the note of its last edit under it, and its selection's highlight; returns the width
  /// the count takes from the text.
  float DrawFieldExtras(const DrawItem& item, bool focused, int pixelSize, bool bold, int wrap);
  void DrawNotice();
  void DrawTexture(SDL_Texture* texture, const DrawItem& item, engine::Vec2 centre, engine::Vec2 size, float rotation);

  std::unique_ptr<SdlWindow> window;
  TextureCache textures;
  TextPainter texts;
  SdlInput input;
  Letterbox box;
  std::vector<DrawItem> items;
  std::string notice;
  uint64_t noticeUntil = 0;
  bool NoticeShowing() const;
  // What the last shown frame held: the fingerprint of its draw list, the canvas placement and
  // whether the notice was on it.
  uint64_t shownHash = 0;
  bool shownOnce = false;
  bool shownNotice = false;
  Letterbox shownBox;
};

}  // namespace render
