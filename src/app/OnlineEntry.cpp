/*
 * Tells from the raw arguments whether an offline tool is wanted, and runs the online game
 * headless or in an SDL window. Failures before the client starts return 2; after that the exit
 * code is the client's own.
 */
#include "app/OnlineEntry.h"

#include <algorithm>
#include <iostream>

#include "shell/ClientOptions.h"
#include "shell/HeadlessClient.h"
#if LUDO_WITH_SDL
#include "render/sdl/SdlRenderer.h"
#include "render/sdl/SdlWindow.h"
#endif

namespace app {

bool WantsOfflineTool(const std::vector<std::string>& args) {
  // Whole arguments are compared, at any position: "--demo" matches, "--demo=2" does not.
  static const char* tools[] = {"--demo", "--preview", "--gallery", "--bench-frames", "--help", "-h"};
  return std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return std::find(std::begin(tools), std::end(tools), a) != std::end(tools);
  });
}

int RunOnlineGame(const std::vector<std::string>& args) {
  std::string error;
  auto options = shell::ParseClientOptions(args, error);
  if (!options) {
    std::cerr << "ludo: " << error << " (see ludo --help)\n";
    return 2;
  }
  // Headless returns ahead of the window code, so it also works in a build without SDL.
  if (options->headless) return shell::RunHeadlessClient(*options);
#if LUDO_WITH_SDL
  render::WindowOptions window;
  auto sdlWindow = render::SdlWindow::Open(window, error);
  if (!sdlWindow) {
    std::cerr << "ludo: no display to open a window on (" << error << "); run ludo --headless to play without one\n";
    return 2;
  }
  render::SdlRenderer renderer(std::move(sdlWindow));
  return shell::RunClient(*options, &renderer);
#else
  std::cerr << "ludo: this build has no window client; run ludo --headless\n";
  return 2;
#endif
}

}  // namespace app
