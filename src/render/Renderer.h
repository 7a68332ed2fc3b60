#pragma once
#include <string>

#include "engine/FramePacer.h"
#include "engine/Math.h"

namespace engine {
class Engine;
}

namespace render {

/// Draws the loaded scenes once per frame. The window client draws into its window; the null
/// renderer only walks the scenes, so headless runs exercise the same path.
class Renderer {
 public:
  virtual ~Renderer() = default;
  /// Handles the window's pending events (input, resize, quit); false once the user closed it.
  virtual bool PumpEvents(engine::Engine& engine) = 0;
  /// Draws the frame and shows it.
  virtual void RenderFrame(const engine::Engine& engine) = 0;
  /// Clicks at a canvas point as the user would (scripted runs and tests): the window client
  /// queues a mouse click at the window pixel, so it takes the whole input path.
  virtual void InjectClick(engine::Engine& engine, engine::Vec2 canvasPoint) = 0;
  /// Draws the current frame and writes it as a PNG; false when there is no picture to save.
  virtual bool SaveScreenshot(const engine::Engine& engine, const std::string& path) = 0;

  // --- resting between frames (the window's frame loop) ---
  /// What RenderFrame would show now against what it drew last. Without a screen every frame
  /// counts as changed.
  virtual engine::FramePacer::Look Look(const engine::Engine& engine) { return {true, true, false}; }
  /// Waits up to `seconds` of wall time for an input or window event; returns at once when one
  /// is queued.
  virtual void WaitForEvent(double seconds) {}
  /// The display's frames a second; 0 when unknown.
  virtual double DisplayRate() const { return 0; }
};

}  // namespace render
