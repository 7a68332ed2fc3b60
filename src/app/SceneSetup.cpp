#include "app/SceneSetup.h"

#include "app/PreviewScenes.h"
#include "engine/Engine.h"

namespace app {

void SceneSetup::RegisterAll(engine::Engine& engine, const AppOptions& options) {
  PreviewScenes::Register(engine);
}

std::string SceneSetup::FirstScene(const AppOptions& options) {
  if (options.gallery) return PreviewScenes::kGallery;
  return PreviewScenes::kBoard;
}

}  // namespace app
