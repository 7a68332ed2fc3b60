// The floor for the page's start-up: an emscripten SDL2 page with nothing of the game, which
// opens the same 720x1280 canvas through the same SDL renderer and draws one picture of filled
// quads (a backdrop, a panel, two buttons and rows of tiles, about what the sign-in screen holds).
// It marks the moment on the page's body (data-first-frame, ms since the page opened) as the
// game does, so the start-up bench (tests/web/start-bench.mjs) reads both the same way.
#include <SDL2/SDL.h>
#include <emscripten.h>

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", 0, 0, 720, 1280, 0);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!window || !renderer) return 1;
  SDL_SetRenderDrawColor(renderer, 18, 24, 44, 255);
  SDL_RenderClear(renderer);
  SDL_SetRenderDrawColor(renderer, 40, 52, 90, 255);
  SDL_Rect panel{60, 300, 600, 700};
  SDL_RenderFillRect(renderer, &panel);
  SDL_SetRenderDrawColor(renderer, 60, 180, 90, 255);
  SDL_Rect guest{160, 740, 400, 80};
  SDL_RenderFillRect(renderer, &guest);
  SDL_SetRenderDrawColor(renderer, 70, 110, 200, 255);
  SDL_Rect email{160, 860, 400, 80};
  SDL_RenderFillRect(renderer, &email);
  for (int i = 0; i < 40; ++i) {
    SDL_SetRenderDrawColor(renderer, Uint8(100 + i * 3), 90, Uint8(200 - i * 2), 255);
    SDL_Rect tile{80 + (i % 10) * 56, 360 + (i / 10) * 56, 48, 48};
    SDL_RenderFillRect(renderer, &tile);
  }
  SDL_RenderPresent(renderer);
  EM_ASM({ document.body.dataset.firstFrame = performance.now().toFixed(1); });
  emscripten_exit_with_live_runtime();
  return 0;
}
