#include "economy/SelectedTabluButtonClicked.h"

#include "signin/PlayFabManager.h"
#include "economy/TableSelection.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "state/GameManager.h"

namespace economy {

void SelectedTabluButtonClicked::startGame() {
  auto& gm = state::GameManager::Instance();
  if (gm.gameSceneStarted) return;
  gm.GameScene = "GameScene";
  gm.requiredPlayers = tableNumber;
  gm.tableNumber = tableNumber;
  if (fee <= 0) {
    // Practice: the device deals and plays everything itself, so nothing is staked or paid.
    gm.payoutCoins = 0;
    gm.gameSceneStarted = true;
    if (startPractice)
      startPractice(tableNumber);
    else
      engine().scenes().LoadScene(gm.GameScene);
    return;
  }
  auto* manager = accounts::PlayFabManager::Current();
  if (manager == nullptr || !manager->CanPlayAgainstBots()) {
    // The server went away while the screen was open: only practice is left.
    engine::Log::Info("No connection to the server: a table for coins cannot start; practice instead");
    if (auto* screen = gameObject()->parent() ? gameObject()->parent()->GetComponent<TableSelection>() : nullptr)
      screen->Refresh();
    return;
  }
  int coins = gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0;
  engine::Log::Info("Fee: " + std::to_string(fee) + "  Coins: " + std::to_string(coins));
  if (coins < fee) {
    if (dialog) dialog->SetActive(true);
    return;
  }
  gm.offlineMode = false;
  gm.type = tableNumber == 2 ? state::MyGameType::TwoPlayer : state::MyGameType::FourPlayer;
  gm.payoutCoins = fee;
  if (openMatchUp) openMatchUp();
  manager->PlayAgainstBots();
}

}  // namespace economy
