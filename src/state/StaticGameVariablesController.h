#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"

namespace state {

/// Holds the avatar and emoji picture tables (sprite keys) across scene loads. Found under the
/// object name "StaticGameVariablesContainer".
class StaticGameVariablesController : public engine::Component {
 public:
  static constexpr const char* kObjectName = "StaticGameVariablesContainer";
  /// A controller with the game's tables: 16 avatars and 6 packs of 12 emojis.
  StaticGameVariablesController();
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
