// The game in a browser tab. The browser owns the frame loop: it calls one frame of the game per
// animation frame (emscripten_set_main_loop), so nothing here blocks and no thread is needed.
#include <emscripten.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/WebGame.h"

namespace {

// Lives as long as the page: the browser calls OneFrame until the game ends.
std::unique_ptr<app::WebGame> game;

void Ended(int code) {
  EM_ASM(
      {
        if (Module.onGameEnded) Module.onGameEnded($0);
      },
      code);
}

void OneFrame() {
  if (game->Frame()) return;
  emscripten_cancel_main_loop();
  game.reset();
  Ended(0);
}

}  // namespace

int main(int argc, char** argv) {
  // The page's arguments come from its address (ludo.html?args=--demo%202). Online play needs the
  // sign-in and menu in the page, which come later: until then the page opens the offline match.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) args = {"--demo", "4"};
  app::ParsedOptions parsed = app::ParseAppOptions(args);
  if (!parsed.error.empty() || !parsed.options.Tool()) {
    std::cerr << "ludo: " << (parsed.error.empty() ? "only the offline match runs in the browser yet" : parsed.error)
              << "; open the page with ?args=--demo%204\n";
    Ended(2);
    return 2;
  }
  // SDL's browser drivers: the desktop's display and sound probes find nothing in a page.
  setenv("SDL_VIDEODRIVER", "emscripten", 1);
  setenv("SDL_AUDIODRIVER", "emscripten", 1);
  game = std::make_unique<app::WebGame>(parsed.options);
  std::string error;
  if (!game->Start(error)) {
    std::cerr << "ludo: " << error << "\n";
    game.reset();
    Ended(1);
    return 1;
  }
  // 0 frames a second: the browser's own animation-frame rate; never returns to main.
  emscripten_set_main_loop(OneFrame, 0, 1);
  return 0;
}
