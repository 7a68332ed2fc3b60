#pragma once

namespace engine {

/// When the next frame of a loop that a host hands out (a browser tab) runs. The host calls back
/// either on its next animation frame or after a timer; at rest the loop asks for neither until
/// the next due call, so a still screen costs the tab nothing between them. Input and network
/// arrival wake it (Wake): the timer is dropped and the next animation frame runs the frame.
///
/// After each frame the loop is told the wall seconds it may rest (FramePacer::RestSeconds): up to
/// one frame interval it asks for the next animation frame (the picture moves); longer, for a
/// timer of that length, which runs the frame when it fires.
class PageLoop {
 public:
  /// What the host offers; every call is made on the loop's thread.
  class Host {
   public:
    virtual ~Host() = default;
    /// Calls PageLoop::Run on the next animation frame.
    virtual void RequestFrame() = 0;
    /// Calls PageLoop::Run after `seconds`.
    virtual void SetTimer(double seconds) = 0;
    /// Drops the timer set last (it does not call Run).
    virtual void ClearTimer() = 0;
  };

  /// `frameSeconds`: the display's frame interval; `frame` runs one frame and returns the wall
  /// seconds to rest after it, or a negative value when the loop has ended.
  PageLoop(Host& host, double frameSeconds);

  /// The host's callback (an animation frame or the timer): runs the frame and asks for the next.
  template <typename Frame>
  void Run(Frame&& frame) {
    waiting = Waiting::None;
    running = true;
    wokenDuringFrame = false;
    double rest = frame();
    running = false;
    if (rest < 0) {
      ended = true;
      return;
    }
    After(wokenDuringFrame ? 0 : rest);
  }

  /// Something arrived that the next frame must see (input, a network answer): it runs on the
  /// next animation frame, whatever rest was chosen.
  void Wake();

  bool hasEnded() const { return ended; }

 private:
  enum class Waiting { None, Frame, Timer };
  void After(double rest);

  Host& host;
  double frame;
  Waiting waiting = Waiting::None;
  bool running = false;
  bool wokenDuringFrame = false;
  bool ended = false;
};

}  // namespace engine
