#pragma once
#include <memory>
#include <string>

#include "render/CanvasSize.h"
#include "render/Letterbox.h"

struct SDL_Window;
struct SDL_Renderer;

namespace render {

/// Settings of the game window.
struct WindowOptions {
  std::string title = "Ludo Vorlo";
  int width = 0;  ///< 0: fit a phone-shaped window to the display
  int height = 0;
  bool vsync = true;
};

/// The game window and its SDL renderer. The design canvas is letter-boxed into whatever size
/// the window has (it is resizable).
class SdlWindow {
 public:
  /// Opens the window; nullptr (and `error` set) when there is no display or SDL fails.
  static std::unique_ptr<SdlWindow> Open(const WindowOptions& options, std::string& error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* window() const { return sdlWindow; }
  SDL_Renderer* renderer() const { return sdlRenderer; }
  /// The canvas placement for the renderer's current output size (pixels).
  Letterbox Placement() const;
  /// Window coordinates (of mouse events) to output pixels: they differ on high-density displays.
  float PixelsPerPoint() const;
  /// The canvas's height in canvas points: the design's, or more for a view taller than it (a
  /// page on a phone in portrait, whose canvas takes the screen's shape).
  void SetCanvasHeight(float height) { canvasHeight = height; }

 private:
  SdlWindow() = default;
  float canvasHeight = kCanvasHeight;
  SDL_Window* sdlWindow = nullptr;
  SDL_Renderer* sdlRenderer = nullptr;
};

}  // namespace render
