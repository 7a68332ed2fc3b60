// The online client in a window: `ludo-online-window [--server HOST:PORT] [--home DIR]
// [--autopilot PLAN] [--screenshot-dir DIR]`. Without a plan it is played by hand.
#include <cstdio>
#include <string>
#include <vector>

#include "render/sdl/SdlRenderer.h"
#include "render/sdl/SdlWindow.h"
#include "shell/HeadlessClient.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = shell::ParseClientOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "ludo: %s\n", error.c_str());
    return 2;
  }
  render::WindowOptions window;
  window.width = 720 / 2;
  window.height = 1280 / 2;
  auto sdlWindow = render::SdlWindow::Open(window, error);
  if (!sdlWindow) {
    std::fprintf(stderr, "ludo: no window can open (%s). Run with --headless instead.\n", error.c_str());
    return 2;
  }
  render::SdlRenderer renderer(std::move(sdlWindow));
  return shell::RunClient(*options, &renderer);
}
