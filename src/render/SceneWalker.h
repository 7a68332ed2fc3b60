#pragma once
#include <vector>

#include "render/DrawItem.h"

namespace engine {
class Engine;
}

namespace render {

/// Turns the loaded scenes into a draw list: the active objects of the scene roots, then of the
/// persistent roots, depth first in sibling order; per object its image, then its text (or the
/// shown text of its input field, or the chosen option of a drop-down without a text). Inactive
/// objects hide their whole subtree; the content of a scroll list is clipped to the list. An image
/// without a sprite key shows nothing (a bubble's emoji picture before an emoji arrives).
class SceneWalker {
 public:
  /// Replaces `out` with this frame's draw list (the vector keeps its capacity between frames).
  static void Collect(const engine::Engine& engine, std::vector<DrawItem>& out);
};

}  // namespace render
