#pragma once
#include <functional>
#include <map>
#include <string>

namespace engine {

class Engine;

/// Scenes by name. A scene is a builder that creates its objects. LoadScene takes effect at the end
/// of the frame: every object not marked DontDestroyOnLoad is destroyed, then the builder runs.
class SceneManager {
 public:
  using Builder = std::function<void(Engine&)>;
  explicit SceneManager(Engine& engine) : engine(engine) {}

  void Register(const std::string& name, Builder builder);
  bool HasScene(const std::string& name) const { return builders.count(name) != 0; }
  /// Requests the scene; false (and nothing happens) when no scene has that name.
  bool LoadScene(const std::string& name);
  const std::string& activeScene() const { return active; }
  /// How many scenes have been built so far (a scene loaded again counts again).
  int loads() const { return loaded; }
  bool loadPending() const { return !pending.empty(); }
  /// Called by the engine at the end of a frame.
  void ApplyPending();
  /// Called after a scene has been built (e.g. by the app to log or to reset input focus).
  std::function<void(const std::string&)> onSceneLoaded;

 private:
  Engine& engine;
  std::map<std::string, Builder> builders;
  std::string active;
  std::string pending;
  int loaded = 0;
};

}  // namespace engine
