// The floor for the window's start-up: an SDL2 program with nothing of the game, which opens a
// window of the game's shape through the same SDL renderer, draws one picture of filled quads
// (about what the sign-in screen holds), says so on stderr and waits to be ended.
// bench/client/first_frame.sh times it beside the game.
#include <SDL.h>

#include <algorithm>
#include <cstdio>

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Rect usable{0, 0, 720, 1280};
  SDL_GetDisplayUsableBounds(0, &usable);
  int height = std::min(1280, int(usable.h * 0.92)), width = height * 720 / 1280;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return 1;
  SDL_RenderSetLogicalSize(renderer, 720, 1280);
  SDL_SetRenderDrawColor(renderer, 18, 24, 44, 255);
  SDL_RenderClear(renderer);
  SDL_SetRenderDrawColor(renderer, 40, 52, 90, 255);
  SDL_Rect panel{60, 300, 600, 700};
  SDL_RenderFillRect(renderer, &panel);
  for (int i = 0; i < 40; ++i) {
    SDL_SetRenderDrawColor(renderer, Uint8(100 + i * 3), 90, Uint8(200 - i * 2), 255);
    SDL_Rect tile{80 + (i % 10) * 56, 360 + (i / 10) * 56, 48, 48};
    SDL_RenderFillRect(renderer, &tile);
  }
  SDL_RenderPresent(renderer);
  std::fprintf(stderr, "[info] first frame drawn\n");
  for (SDL_Event e; SDL_WaitEvent(&e) && e.type != SDL_QUIT;) {
  }
  SDL_Quit();
  return 0;
}
