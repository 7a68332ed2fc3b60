#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {
class Engine;
}

namespace state {

/// Holds the avatar and emoji picture tables (sprite keys) across scene loads. Found under the
/// object name "StaticGameVariablesContainer".
class StaticGameVariablesController : public engine::Component {
 public:
  static constexpr const char* kObjectName = "StaticGameVariablesContainer";
  /// A controller with the game's tables: 16 avatars and 6 packs of 12 emojis.
  StaticGameVariablesController();
  /// The tables of the scene's holder, or the game's own tables when no holder is there (the
  /// offline tools and tests start without the sign-in scene that makes it).
  static const StaticGameVariablesController& Tables(engine::Engine& e);
  /// Keeps its object alive across scene loads.
  void Start() override;
  /// Removes the holder at once (sign-out).
  void destroy();

  std::vector<std::string> avatars;
  std::vector<std::string> emoji;
  int emojiPerPack = 12;
  int packsCount = 6;
};

}  // namespace state
