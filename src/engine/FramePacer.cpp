/*
 * Works out how long the frame loop may sleep, from the time already spent and the next due call.
 */
#include "engine/FramePacer.h"

#include <algorithm>

namespace engine {

FramePacer::FramePacer(double displayRate) : frame(1.0 / (displayRate > 0 ? displayRate : 60.0)) {}

double FramePacer::RestSeconds(const Look& look, double spent, double untilDue, double timeScale) const {
  double frameRest = std::max(0.0, frame - spent);
  bool busy = look.visible && (look.changed || look.animating);
  if (busy) return frameRest;
  // Game time becomes wall time: 0.2 s at scale 2 is 0.1 s. The clamp below turns infinity into
  // longestRest.
  double untilCall = timeScale > 0 ? untilDue / timeScale : untilDue;
  return std::max(frameRest, std::clamp(untilCall, 0.0, longestRest));
}

}  // namespace engine
