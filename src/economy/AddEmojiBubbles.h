#pragma once
#include <functional>

#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace economy {

class EmojiShopController;

/// Fills the emoji tab the first time it is shown: one entry per sold pack (packs 1 to
/// packsCount - 1), made by the screen's entry template and filled with its pack.
class AddEmojiBubbles : public engine::Component {
 public:
  void Start() override;

  /// Lays out one empty entry under the given list and returns its controller.
  std::function<EmojiShopController*(engine::GameObject* list)> entryTemplate;
  /// The list the entries go into.
  engine::GameObject* parent = nullptr;
};

}  // namespace economy
