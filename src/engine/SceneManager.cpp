#include "engine/SceneManager.h"

#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

void SceneManager::Register(const std::string& name, Builder builder) { builders[name] = std::move(builder); }

bool SceneManager::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("There is no scene named " + name);
    return false;
  }
  pending = name;
  return true;
}

void SceneManager::ApplyPending() {
  if (pending.empty()) return;
  std::string name = std::move(pending);
  pending.clear();
  engine.DestroySceneObjects();
  active = name;
  ++loaded;
  builders[name](engine);
  if (onSceneLoaded) onSceneLoaded(name);
}

}  // namespace engine
