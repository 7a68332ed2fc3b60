/*
 * Registers the game and preview scenes, then starts what the options ask for. RegisterAll has to
 * run before Start, since scenes are loaded by name. A demo match wins over the gallery, and the
 * gallery over the preview.
 */
#include "app/SceneSetup.h"

#include "app/PreviewScenes.h"
#include "engine/Engine.h"
#include "scenes/GameScene.h"
#include "scenes/OfflineMatch.h"

namespace app {

void SceneSetup::RegisterAll(engine::Engine& engine, const AppOptions& options) {
  scenes::RegisterGameScene(engine);
  PreviewScenes::Register(engine);
}

bool SceneSetup::Start(engine::Engine& engine, const AppOptions& options, std::string& error) {
  std::string first;
  if (options.demoSeats > 0) {
    scenes::OfflineMatchOptions match;
    match.seats = options.demoSeats;
    match.localAutoPlay = true;
    scenes::OfflineMatch::Start(engine, match);
    return true;
  }
  // Until the menu scenes exist, a plain start shows the offline four-seat match the player plays.
  if (options.gallery)
    first = PreviewScenes::kGallery;
  else if (options.preview)
    first = PreviewScenes::kBoard;
  if (first.empty()) {
    // Unlike the demo, this match keeps the default seat count and auto-play setting of
    // OfflineMatchOptions.
    scenes::OfflineMatchOptions match;
    scenes::OfflineMatch::Start(engine, match);
    return true;
  }
  if (!engine.scenes().LoadScene(first)) {
    error = "no scene named " + first;
    return false;
  }
  return true;
}

}  // namespace app
