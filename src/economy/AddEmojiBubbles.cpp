#include "economy/AddEmojiBubbles.h"

#include <algorithm>

#include "economy/EmojiShopController.h"
#include "economy/ShopPacks.h"
#include "engine/GameObject.h"
#include "state/StaticGameVariablesController.h"

namespace economy {

void AddEmojiBubbles::Start() {
  if (!entryTemplate || !parent) return;
  // One entry per sold pack, but never more than there are prices for.
  int sold = std::min(state::StaticGameVariablesController::Tables(engine()).packsCount - 1,
                      ShopPacks::Count(ShopPackKind::Emojis));
  for (int i = 0; i < sold; ++i) {
    EmojiShopController* entry = entryTemplate(parent);
    entry->gameObject()->transform.scale = {1, 1, 1};
    entry->fillData(i);
  }
}

}  // namespace economy
