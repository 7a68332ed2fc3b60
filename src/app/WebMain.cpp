// The game in a browser tab. The browser owns the frame loop: it calls one frame of the game per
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
std::string shownScene;

void Ended(int code) {
  EM_ASM(
      {
        if (Module.onGameEnded) Module.onGameEnded($0);
      },
      code);
}

// The scene on screen, read-only on the page's body (data-scene), for the page's tests and
// tools: they wait for "LoginSplash", "MenuScene" or "GameScene" there.
void ShowScene(const std::string& scene) {
  if (scene == shownScene) return;
  shownScene = scene;
  EM_ASM({ document.body.dataset.scene = UTF8ToString($0); }, scene.c_str());
}

void OneFrame() {
  if (game->PageFrame()) {
    ShowScene(game->activeScene());
    return;
  }
  emscripten_cancel_main_loop();
  int code = game->exitCode();
  game.reset();
  Ended(code);
}

}  // namespace

int main(int argc, char** argv) {
  // The page's arguments come from its address (ludo.html?args=--demo%202); without any it opens
  // the game as the desktop does: the sign-in, then the menu.
  std::vector<std::string> args(argv + 1, argv + argc);
  app::ParsedOptions parsed = app::ParseAppOptions(args);
  if (parsed.error.empty() && !parsed.options.server.empty())
    parsed.error = "--server is not for the page: it plays against the server that served it";
  if (parsed.error.empty() && parsed.options.headless) parsed.error = "--headless is not for the page";
  if (!parsed.error.empty()) {
    std::cerr << "ludo: " << parsed.error << "; open the page with no arguments, or e.g. ?args=--demo%204\n";
    Ended(2);
    return 2;
  }
  // SDL's browser drivers: the desktop's display and sound probes find nothing in a page.
  setenv("SDL_VIDEODRIVER", "emscripten", 1);
  setenv("SDL_AUDIODRIVER", "emscripten", 1);
  game = std::make_unique<app::App>(parsed.options);
  if (!game->Start()) {
    int code = game->exitCode();
    game.reset();
    Ended(code);
    return code;
  }
  // 0 frames a second: the browser's own animation-frame rate; never returns to main.
  emscripten_set_main_loop(OneFrame, 0, 1);
  return 0;
}
