// The game in a browser tab. The browser owns the loop: a frame of the game runs on an animation
// frame while the picture moves, or when a timer set for the next due call fires, and the tab
// rests in between (engine::PageLoop). Input and network arrival wake it. Nothing here blocks
// and no thread is needed.
#include <SDL2/SDL.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppOptions.h"
#include "engine/PageLoop.h"

namespace {

// Lives as long as the page: the browser calls a frame until the game ends.
std::unique_ptr<app::App> game;
std::string shownScene;
bool firstFrameMarked = false;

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

// The tab's side of the loop: its animation frames and one timer.
class Tab : public engine::PageLoop::Host {
 public:
  void RequestFrame() override { emscripten_request_animation_frame(&Tab::OnAnimationFrame, nullptr); }
  void SetTimer(double seconds) override { timer = emscripten_set_timeout(&Tab::OnTimer, seconds * 1000, nullptr); }
  void ClearTimer() override { emscripten_clear_timeout(timer); }

 private:
  static EM_BOOL OnAnimationFrame(double, void*);
  static void OnTimer(void*);
  long timer = 0;
};

Tab tab;
std::unique_ptr<engine::PageLoop> loop;
double rested = 0;  // the rest the loop was last told to take

double OneFrame() {
  std::optional<double> rest = game->PageFrame(rested);
  if (!rest) {
    int code = game->exitCode();
    game.reset();
    Ended(code);
    return -1;
  }
  ShowScene(game->activeScene());
  if (!firstFrameMarked) {
    // For the start-up benchmark (bench/web): when the first picture went to the canvas.
    firstFrameMarked = true;
    EM_ASM({ document.body.dataset.firstFrame = performance.now().toFixed(1); });
  }
  rested = *rest;
  return *rest;
}

void RunFrame() { loop->Run(OneFrame); }
EM_BOOL Tab::OnAnimationFrame(double, void*) {
  RunFrame();
  return EM_FALSE;  // one frame: the loop asks for the next one itself
}
void Tab::OnTimer(void*) { RunFrame(); }

// Every event SDL takes from the page (a tap, a key, a resize, the network's wake-up event)
// passes here first and cuts a rest short; not the marker SDL queues itself on each poll.
int WakeOnEvent(void*, SDL_Event* event) {
  if (loop && event->type != SDL_POLLSENTINEL) loop->Wake();
  return 1;
}

}  // namespace

// What the page types into the game's field without key presses (a phone's keyboard) arrives
// between frames: the page wakes the loop through this.
extern "C" EMSCRIPTEN_KEEPALIVE void ludo_wake() {
  if (loop) loop->Wake();
}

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
  loop = std::make_unique<engine::PageLoop>(tab, game->pageFrameSeconds());
  SDL_AddEventWatch(&WakeOnEvent, nullptr);
  EM_ASM({ Module.ludoWake = Module._ludo_wake; });
  RunFrame();  // the first frame now; the loop asks for the rest
  // The page lives on after main returns: its frames come from the browser.
  emscripten_exit_with_live_runtime();
  return 0;
}
