// The game in a browser tab. The browser owns the frame loop: it calls one frame of the App per
// animation frame (emscripten_set_main_loop), so nothing here blocks and no thread is needed.
#include <emscripten.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppOptions.h"

namespace {

// Lives as long as the page: the browser calls OneFrame until the game ends.
std::unique_ptr<app::App> game;

void OneFrame() {
  if (game->Frame()) return;
  emscripten_cancel_main_loop();
  int code = game->ExitCode();
  game.reset();
  EM_ASM(
      {
        if (Module.onGameEnded) Module.onGameEnded($0);
      },
      code);
}

}  // namespace

int main(int argc, char** argv) {
  // The page's arguments come from its address (ludo.html?args=--demo%204). Until the browser has
  // a network layer of its own, the game starts in the offline match.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) args = {"--demo", "4"};
  app::ParsedOptions parsed = app::ParseAppOptions(args);
  if (!parsed.error.empty()) {
    std::cerr << "ludo: " << parsed.error << "\n";
    return 2;
  }
  // SDL's browser drivers: the desktop's display and sound probes find nothing in a page.
  setenv("SDL_VIDEODRIVER", "emscripten", 1);
  setenv("SDL_AUDIODRIVER", "emscripten", 1);
  game = std::make_unique<app::App>(parsed.options);
  if (!game->Start()) return game->ExitCode();
  // 0 frames a second: the browser's own animation-frame rate; never returns to main.
  emscripten_set_main_loop(OneFrame, 0, 1);
  return 0;
}
