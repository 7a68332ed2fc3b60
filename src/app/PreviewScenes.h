#pragma once

namespace engine {
class Engine;
}

namespace app {

/// Still scenes for looking at the art without playing: "BoardPreview" (a board in the middle of a
/// match: seats, dice, stacked and joined pawns, clocks, badges, bubbles) and "ArtGallery" (every
/// sprite key side by side).
class PreviewScenes {
 public:
  static constexpr const char* kBoard = "BoardPreview";
  static constexpr const char* kGallery = "ArtGallery";
  static void Register(engine::Engine& engine);
};

}  // namespace app
