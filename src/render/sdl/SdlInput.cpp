#include "render/sdl/SdlInput.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "engine/Engine.h"
#include "engine/Platform.h"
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
      engine::Vec2 c = o->WorldPosition(), size = o->WorldSize();
      float hw = size.x / 2, hh = size.y / 2;
      if (p.x >= c.x - hw && p.x <= c.x + hw && p.y >= c.y - hh && p.y <= c.y + hh) top = group;
    }
    top = ScrollListAt(o->children(), p, top);
  }
  return top;
}

// The event type that wakes the game's thread, and whether one is on its way already (so a burst
// of network answers queues one event, not one each).
std::atomic<Uint32> wakeType{0};
std::atomic<bool> wakePending{false};

#ifdef __EMSCRIPTEN__
// The page's keyboard field (WebShell.html, Module.ludoKeyboard): a phone's on-screen keyboard
// types there, and what it typed since the last frame ("\b" a Backspace) goes to the focused field.
void TakePageTyping(engine::Engine& engine) {
  char text[512] = {};
  int length = EM_ASM_INT(
      {
        var k = Module.ludoKeyboard;
        if (!k || !k.typed) return 0;
        var t = k.typed;
        while (lengthBytesUTF8(t) >= $1) t = t.slice(0, -1);
        k.typed = k.typed.slice(t.length);
        stringToUTF8(t, $0, $1);
        return lengthBytesUTF8(t);
      },
      text, int(sizeof text));
  engine::InputField* field = engine.focusedField();
  if (length <= 0 || !field) return;
  std::string run;
  for (int i = 0; i < length; ++i) {
    if (text[i] != '\b') {
      run += text[i];
      continue;
    }
    field->AppendText(run);
    run.clear();
    field->Backspace();
  }
  field->AppendText(run);
}

// Raises the on-screen keyboard for the focused field's kind (0: none, lowers it).
void ShowPageKeyboard(const engine::InputField* field) {
  int kind = 0;
  if (field) {
    switch (field->contentType) {
      case engine::InputContentType::Email:
        kind = 2;
        break;
      case engine::InputContentType::IntegerNumber:
        kind = 3;
        break;
      case engine::InputContentType::Password:
        kind = 4;
        break;
      default:
        kind = 1;
        break;
    }
  }
  EM_ASM(
      {
        if (Module.ludoKeyboard) Module.ludoKeyboard.show($0);
      },
      kind);
}
#endif

}  // namespace

SdlInput::SdlInput(SdlWindow& w) : window(w) {
  // Text input starts only while a field has the focus (it would otherwise swallow key presses).
  SDL_StopTextInput();
  // The type is registered once and shared by later instances; 0 means not registered yet.
  if (wakeType.load() == 0) wakeType.store(SDL_RegisterEvents(1));
}

void SdlInput::WakeFromAnyThread() {
  Uint32 type = wakeType.load();
  // SDL returns the highest Uint32 when it has no event types left. Both type checks come before
  // the exchange, so the flag is not raised when there is no event to send.
  if (type == 0 || type == Uint32(-1) || wakePending.exchange(true)) return;
  SDL_Event e{};
  e.type = type;
  SDL_PushEvent(&e);
}

void SdlInput::WindowEvent(engine::Engine& engine, int event) {
  switch (event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      isHidden = true;
      engine.platform().SetPaused(true);
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      isHidden = false;
      // Coming back also asks for a redraw, as the window's old picture may be gone.
      exposed = true;
      engine.platform().SetPaused(false);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      exposed = true;
      break;
    default:
      break;
  }
}

bool SdlInput::Pump(engine::Engine& engine) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        WindowEvent(engine, e.window.event);
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        engine.platform().SetPaused(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        exposed = true;
        engine.platform().SetPaused(false);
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
        Key(engine, e.key.keysym.sym, (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0,
            (e.key.keysym.mod & KMOD_SHIFT) != 0);
        break;
      default:
        if (e.type == wakeType.load()) wakePending.store(false);
        break;
    }
  }
#ifdef __EMSCRIPTEN__
  TakePageTyping(engine);
#endif
  SyncTextInput(engine);
  return open;
}

void SdlInput::PushClick(engine::Vec2 canvasPoint) {
  engine::Vec2 at = box.ToWindow(canvasPoint);
  float k = window.PixelsPerPoint();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  // Divides by the factor that Pump multiplies with, rounded to whole points: with 2 pixels per
  // point, pixel 201 becomes point 101 and comes back as pixel 202.
  e.button.x = int(std::lround(at.x / k));
  e.button.y = int(std::lround(at.y / k));
  SDL_PushEvent(&e);
}

void SdlInput::Key(engine::Engine& engine, int keycode, bool ctrl, bool shift) {
  engine::InputField* field = engine.focusedField();
  if (keycode == SDLK_ESCAPE) {
    if (field) {
      // The first press leaves the field; the next one is the back control.
      engine.SetFocus(nullptr);
      field->EndEdit();
    } else {
      // A screen that takes no back control stays as it is: only a question ends the game.
      BackControl::Fire(engine);
    }
    return;
  }
  if (keycode == SDLK_TAB) {
    engine.FocusNextField(shift);
    return;
  }
  if (!field) return;
  switch (keycode) {
    case SDLK_BACKSPACE:
      field->Backspace();
      break;
    case SDLK_DELETE:
      field->Delete();
      break;
    case SDLK_LEFT:
      field->MoveCaret(-1, shift);
      break;
    case SDLK_RIGHT:
      field->MoveCaret(1, shift);
      break;
    case SDLK_HOME:
    case SDLK_UP:
      field->MoveCaretTo(false, shift);
      break;
    case SDLK_END:
    case SDLK_DOWN:
      field->MoveCaretTo(true, shift);
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      engine.SetFocus(nullptr);
      field->EndEdit();
      break;
    default:
      if (!ctrl) break;
      if (keycode == SDLK_a) {
        field->SelectAll();
      } else if ((keycode == SDLK_c || keycode == SDLK_x) && field->HasSelection() &&
                 field->contentType != engine::InputContentType::Password) {
        // A password is never copied out of its field.
        SDL_SetClipboardText(field->SelectedText().c_str());
        if (keycode == SDLK_x) field->Backspace();
      } else if (keycode == SDLK_v && SDL_HasClipboardText()) {
        char* pasted = SDL_GetClipboardText();
        field->Paste(pasted);
        SDL_free(pasted);
      }
      break;
  }
}

void SdlInput::SyncTextInput(const engine::Engine& engine) {
  const engine::InputField* field = engine.focusedField();
  if (field == textInputField) return;
  const bool was = textInputField != nullptr;
  textInputField = field;  // compared only, never followed: the field may be gone by the next call
  if (field && !was)
    SDL_StartTextInput();
  else if (!field && was)
    SDL_StopTextInput();
#ifdef __EMSCRIPTEN__
  ShowPageKeyboard(field);  // each field its own keyboard: e-mail, digits, plain text
#endif
}

}  // namespace render
