#include "economy/UpdateCoinsFrameValue.h"

#include "coin_format/CoinFormat.h"
#include "engine/Widgets.h"
#include "state/GameManager.h"

namespace economy {

void UpdateCoinsFrameValue::Start() { Schedule(); }

void UpdateCoinsFrameValue::Schedule() {
  Invoke("UpdateCoins", 0.2, [this] {
    Refresh();
    Schedule();
  });
}

void UpdateCoinsFrameValue::Refresh() {
  auto& gm = state::GameManager::Instance();
  int coins = gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0;
  if (coins == currentValue) return;
  currentValue = coins;
  if (text) text->text = CoinFormat::Grouped(coins);
}

}  // namespace economy
