/*
 * Records the chosen table in GameManager, compares the fee with the player's coins and, offline
 * only, starts the match.
 */
#include "economy/SelectedTabluButtonClicked.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "state/GameManager.h"

namespace economy {

void SelectedTabluButtonClicked::startGame() {
  auto& gm = state::GameManager::Instance();
  gm.GameScene = "GameScene";
  gm.requiredPlayers = tableNumber;
  int coins = gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0;
  engine::Log::Info("Fee: " + std::to_string(fee) + "  Coins: " + std::to_string(coins));
  // Coins equal to the fee are enough: 500 passes a fee of 500, 499 opens the dialog. A missing
  // profile counts as 0 coins.
  if (coins < fee) {
    if (dialog) dialog->SetActive(true);
    return;
  }
  gm.tableNumber = tableNumber;
  gm.payoutCoins = fee;
  if (!gm.offlineMode) return;  // online the screen's layout starts the match
  // Keeps a second tap from starting the match twice.
  if (gm.gameSceneStarted) return;
  gm.gameSceneStarted = true;
  if (startOffline) startOffline(tableNumber, fee);
  else engine().scenes().LoadScene(gm.GameScene);
}

}  // namespace economy
