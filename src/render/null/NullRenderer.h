#pragma once
#include <vector>

#include "render/DrawItem.h"
#include "render/Renderer.h"

namespace render {

/// The headless renderer: builds each frame's draw list and keeps it, so tests can see what a
/// window would show, and draws nothing.
class NullRenderer : public Renderer {
 public:
  bool PumpEvents(engine::Engine& engine) override { return true; }
  void RenderFrame(const engine::Engine& engine) override;
  bool SaveScreenshot(const engine::Engine& engine, const std::string& path) override { return false; }
  /// Taps the engine directly (there is no window to click in).
  void InjectClick(engine::Engine& engine, engine::Vec2 canvasPoint) override;
  /// The draw list of the last frame.
  const std::vector<DrawItem>& lastFrame() const { return items; }
  int framesRendered() const { return frames; }

 private:
  std::vector<DrawItem> items;
  int frames = 0;
};

}  // namespace render
