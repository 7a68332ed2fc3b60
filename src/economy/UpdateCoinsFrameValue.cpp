#include "economy/UpdateCoinsFrameValue.h"

#include "coin_format/CoinFormat.h"
#include "engine/Widgets.h"
#include "state/GameManager.h"

namespace economy {

void UpdateCoinsFrameValue::Start() {
  SetUpdating(true);
  Refresh();
  Schedule();
}

// Every frame the game runs anyway looks (a coin change comes with a server's answer, a tap or a
// timer, each of which runs a frame); a slow timer is the backstop for a change that came after
// this label looked in its frame. At rest that is one wake a second, not five.
void UpdateCoinsFrameValue::Update() { Refresh(); }

void UpdateCoinsFrameValue::Schedule() {
  Invoke("UpdateCoins", kBackstopSeconds, [this] {
    Refresh();
    Schedule();
  });
}

void UpdateCoinsFrameValue::Refresh() {
  auto& gm = state::GameManager::Instance();
  int coins = gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0;
  // currentValue starts at -1, so a first balance of 0 is still written.
  if (coins == currentValue) return;
  currentValue = coins;
  if (text) text->text = CoinFormat::Grouped(coins);
}

}  // namespace economy
