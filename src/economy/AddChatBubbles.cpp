#include "economy/AddChatBubbles.h"

#include "accounts/StaticStrings.h"
#include "economy/ChatShopController.h"
#include "engine/GameObject.h"

namespace economy {

void AddChatBubbles::Start() {
  if (!entryTemplate || !parent) return;
  for (size_t i = 0; i < state::StaticStrings::chatNames.size(); ++i) {
    ChatShopController* entry = entryTemplate(parent);
    entry->gameObject()->transform.scale = {1, 1, 1};
    entry->fillData(static_cast<int>(i));
  }
}

}  // namespace economy
