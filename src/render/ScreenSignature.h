#pragma once
#include <cstdint>
#include <vector>

#include "render/DrawItem.h"

namespace render {

/// A fingerprint of what a draw list shows, so the frame loop can tell a changed picture from
/// the one already on screen, and whether the picture moves with time by itself (the renderer
/// animates some sprite keys from the clock: the pulsing ring, the bobbing arrow, the rolling
/// die; and a focused field's caret blinks).
struct ScreenSignature {
  uint64_t hash = 0;
  bool animating = false;

  /// Everything of each item that reaches the screen: its object, place, size, turn, clip, and
  /// its picture (sprite, tint, fill) or text (content, size, colour, weight, alignment).
  static ScreenSignature Of(const std::vector<DrawItem>& items);
};

}  // namespace render
