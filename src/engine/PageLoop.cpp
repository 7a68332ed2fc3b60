#include "engine/PageLoop.h"

namespace engine {

PageLoop::PageLoop(Host& h, double frameSeconds) : host(h), frame(frameSeconds) {}

void PageLoop::After(double rest) {
  // A rest a little above the frame interval is still the next animation frame: a timer would
  // come no sooner and miss the display's beat.
  if (rest <= frame * 1.5) {
    waiting = Waiting::Frame;
    host.RequestFrame();
  } else {
    waiting = Waiting::Timer;
    host.SetTimer(rest);
  }
}

void PageLoop::Wake() {
  if (ended) return;
  if (running) {
    wokenDuringFrame = true;
    return;
  }
  if (waiting == Waiting::Frame) return;
  if (waiting == Waiting::Timer) host.ClearTimer();
  waiting = Waiting::Frame;
  host.RequestFrame();
}

}  // namespace engine
