#include "render/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "render/CanvasSize.h"
#include "render/art/PixelCanvas.h"
#include "render/art/SpritePainter.h"

namespace render {

namespace {

// The desktop's window systems, in the order to try them. SDL would otherwise fall back to an
// invisible off-screen window when there is no display; a driver named in SDL_VIDEODRIVER is
// left to SDL. Empty when there is no display at all.
std::string DriversToTry() {
  if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && *chosen) return chosen;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  bool hasWayland = wayland && *wayland, hasX11 = x11 && *x11;
  if (hasWayland) return hasX11 ? "wayland,x11" : "wayland";
  return hasX11 ? "x11" : "";
}

// The window's icon: the board itself, painted small like the rest of the art.
void SetIcon(SDL_Window* window) {
  constexpr int kSize = 64;
  PixelCanvas canvas(kSize, kSize);
  SpritePainter::Paint("board", canvas);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(canvas.data()), kSize, kSize, 32,
                                                         kSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, std::string& error) {
  std::string drivers = DriversToTry();
  if (drivers.empty()) {
    error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  int width = options.width, height = options.height;
  if (width <= 0 || height <= 0) {
    // A phone-shaped window as tall as the display comfortably allows, at most the canvas size.
    SDL_Rect usable{0, 0, int(kCanvasWidth), int(kCanvasHeight)};
    SDL_GetDisplayUsableBounds(0, &usable);
    height = std::min(int(kCanvasHeight), int(usable.h * 0.92));
    width = int(height * kCanvasWidth / kCanvasHeight);
  }
  std::unique_ptr<SdlWindow> w(new SdlWindow());
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  w->sdlWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->sdlWindow) {
    error = SDL_GetError();
    return nullptr;
  }
  Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  w->sdlRenderer = SDL_CreateRenderer(w->sdlWindow, -1, flags);
  if (!w->sdlRenderer) w->sdlRenderer = SDL_CreateRenderer(w->sdlWindow, -1, SDL_RENDERER_SOFTWARE);
  if (!w->sdlRenderer) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(w->sdlRenderer, SDL_BLENDMODE_BLEND);
  SDL_SetWindowMinimumSize(w->sdlWindow, 180, 320);
  SetIcon(w->sdlWindow);
  return w;
}

SdlWindow::~SdlWindow() {
  if (sdlRenderer) SDL_DestroyRenderer(sdlRenderer);
  if (sdlWindow) SDL_DestroyWindow(sdlWindow);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The last SDL user out releases SDL itself, so nothing of it outlives the client.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

Letterbox SdlWindow::Placement() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdlRenderer, &w, &h);
  return Letterbox::Fit(w, h, kCanvasWidth, canvasHeight);
}

float SdlWindow::PixelsPerPoint() const {
  int pw = 0, ph = 0, ww = 0, wh = 0;
  SDL_GetRendererOutputSize(sdlRenderer, &pw, &ph);
  SDL_GetWindowSize(sdlWindow, &ww, &wh);
  return ww > 0 ? float(pw) / float(ww) : 1.0f;
}

}  // namespace render
