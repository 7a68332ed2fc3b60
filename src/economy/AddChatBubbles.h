#pragma once
#include <functional>

#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace economy {

class ChatShopController;

/// Fills the phrase tab the first time it is shown: one entry per phrase pack, made by the
/// screen's entry template and filled with its pack.
class AddChatBubbles : public engine::Component {
 public:
  void Start() override;

  /// Lays out one empty entry under the given list and returns its controller.
  std::function<ChatShopController*(engine::GameObject* list)> entryTemplate;
  /// The list the entries go into.
  engine::GameObject* parent = nullptr;
};

}  // namespace economy
