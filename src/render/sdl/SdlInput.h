#pragma once
#include <functional>

#include "render/Letterbox.h"

namespace engine {
class Engine;
class InputField;
}

namespace render {

class SdlWindow;

/// Turns window events into game input: a left click is a tap at the canvas point under it, the
/// wheel scrolls the scroll list under the pointer, typing goes to the focused input field
/// (Backspace deletes, Enter ends the edit, Ctrl+V pastes), and Escape is the back control: it
/// goes to the top-most engine::BackHandler; when no screen takes it, the window closes. A window
/// minimised or hidden puts the app in the background (engine::Platform::SetPaused), shown again
/// it comes back.
class SdlInput {
 public:
  explicit SdlInput(SdlWindow& window);
  /// Handles every pending event; false once the user closed the window.
  bool Pump(engine::Engine& engine);
  /// Queues a left click at the window pixel over a canvas point (handled by the next Pump).
  void PushClick(engine::Vec2 canvasPoint);
  /// Where the canvas currently sits in the window (set by the renderer each frame).
  void SetPlacement(const Letterbox& placement) { box = placement; }
  /// Whether the window is minimised or hidden (nothing of it can be seen).
  bool hidden() const { return isHidden; }
  /// Whether the window showed, uncovered or resized since the last call: its picture must be
  /// drawn again even when the scenes did not change.
  bool TakeExposed() {
    bool was = exposed;
    exposed = false;
    return was;
  }
  /// Wakes a Pump or SDL_WaitEventTimeout of the game's thread; any thread may call it.
  static void WakeFromAnyThread();

 private:
  void Key(engine::Engine& engine, int keycode, bool ctrl, bool shift);
  void SyncTextInput(const engine::Engine& engine);
  void WindowEvent(engine::Engine& engine, int event);

  SdlWindow& window;
  Letterbox box;
  bool open = true;
  const engine::InputField* textInputField = nullptr;  ///< the field text input was started for
  bool isHidden = false;
  bool exposed = true;
};

}  // namespace render
