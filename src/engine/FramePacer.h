#pragma once

namespace engine {

/// When the window's frame loop draws and how long it rests in between. A frame is drawn only
/// when the picture changed or moves by itself (a pulse, a blinking caret, a rolling die), and
/// never more often than the display's rate. Otherwise the loop sleeps until an event (input, a
/// window change, a network answer) or the next due timer or tween, so a still screen costs
/// next to nothing.
class FramePacer {
 public:
  /// What the frame just stepped would show.
  struct Look {
    bool visible = true;     ///< the window is shown (not minimised or hidden)
    bool changed = false;    ///< its picture differs from the one drawn last
    bool animating = false;  ///< its picture moves with time by itself
  };

  /// `displayRate`: the display's frames a second; 0 or less when unknown (60 is used then).
  explicit FramePacer(double displayRate = 0);
  double frameSeconds() const { return frame; }

  /// Whether the frame just stepped is drawn.
  static bool ShouldDraw(const Look& look) { return look.visible && (look.changed || look.animating); }

  /// Wall seconds to wait for an event before the next frame, after a frame whose work took
  /// `spent` wall seconds. `untilDue` is the game time to the next timer or tween end (+infinity
  /// when none), which runs `timeScale` times as fast as wall time. While the picture changes or
  /// moves, the next frame comes one frame interval after this one began (it is likely to change
  /// again: an animation driven by Update); when it is still, the loop rests until the next due
  /// call, at most `longestRest`. Never less than the rest of the frame interval.
  double RestSeconds(const Look& look, double spent, double untilDue, double timeScale) const;

  /// The longest rest without an event: components that poll in Update (a countdown text) are
  /// looked at again this often.
  double longestRest = 0.25;

 private:
  double frame;
};

}  // namespace engine
