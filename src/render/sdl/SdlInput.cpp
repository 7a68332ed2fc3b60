#include "render/sdl/SdlInput.h"

#include <SDL.h>

#include <cmath>
#include <memory>

#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "render/BackControl.h"
#include "render/sdl/SdlWindow.h"

namespace render {
namespace {

// The top-most active scroll list whose rectangle holds the point.
engine::LayoutGroup* ScrollListAt(const std::vector<std::unique_ptr<engine::GameObject>>& list, engine::Vec2 p,
                                  engine::LayoutGroup* top) {
  for (const auto& o : list) {
    if (!o->activeSelf() || o->destroyed()) continue;
    if (auto* group = o->GetComponent<engine::LayoutGroup>(); group && group->scrollable) {
      engine::Vec2 c = o->WorldPosition(), s = o->WorldScale();
      float hw = o->transform.size.x * s.x / 2, hh = o->transform.size.y * s.y / 2;
      if (p.x >= c.x - hw && p.x <= c.x + hw && p.y >= c.y - hh && p.y <= c.y + hh) top = group;
    }
    top = ScrollListAt(o->children(), p, top);
  }
  return top;
}

}  // namespace

SdlInput::SdlInput(SdlWindow& w) : window(w) {
  // Text input starts only while a field has the focus (it would otherwise swallow key presses).
  SDL_StopTextInput();
}

bool SdlInput::Pump(engine::Engine& engine) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          float k = window.PixelsPerPoint();
          engine::Vec2 p = box.ToCanvas(float(e.button.x) * k, float(e.button.y) * k);
          if (box.OnCanvas(p)) engine.Tap(p);
        }
        break;
      case SDL_MOUSEWHEEL: {
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        float k = window.PixelsPerPoint();
        engine::Vec2 p = box.ToCanvas(float(mx) * k, float(my) * k);
        engine::LayoutGroup* list = ScrollListAt(engine.sceneRoots(), p, nullptr);
        list = ScrollListAt(engine.persistentRoots(), p, list);
        if (list) list->Scroll(-float(e.wheel.y) * 60.0f);
        break;
      }
      case SDL_TEXTINPUT:
        if (auto* field = engine.focusedField()) field->AppendText(e.text.text);
        break;
      case SDL_KEYDOWN:
        Key(engine, e.key.keysym.sym, (e.key.keysym.mod & KMOD_CTRL) != 0);
        break;
      default:
        break;
    }
  }
  SyncTextInput(engine);
  return open;
}

void SdlInput::PushClick(engine::Vec2 canvasPoint) {
  engine::Vec2 at = box.ToWindow(canvasPoint);
  float k = window.PixelsPerPoint();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = int(std::lround(at.x / k));
  e.button.y = int(std::lround(at.y / k));
  SDL_PushEvent(&e);
}

void SdlInput::Key(engine::Engine& engine, int keycode, bool ctrl) {
  engine::InputField* field = engine.focusedField();
  if (keycode == SDLK_ESCAPE) {
    if (field) {
      // The first press leaves the field; the next one is the back control.
      engine.SetFocus(nullptr);
      field->EndEdit();
    } else if (!BackControl::Fire(engine)) {
      open = false;
    }
    return;
  }
  if (!field) return;
  if (keycode == SDLK_BACKSPACE) {
    field->Backspace();
  } else if (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) {
    engine.SetFocus(nullptr);
    field->EndEdit();
  } else if (ctrl && keycode == SDLK_v && SDL_HasClipboardText()) {
    char* pasted = SDL_GetClipboardText();
    field->AppendText(pasted);
    SDL_free(pasted);
  }
}

void SdlInput::SyncTextInput(const engine::Engine& engine) {
  bool want = engine.focusedField() != nullptr;
  if (want == textInputOn) return;
  textInputOn = want;
  if (want)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

}  // namespace render
