#include "economy/GameConfigrationController.h"

#include "accounts/StaticStrings.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "matchmaking/ControlAvatars.h"
#include "signin/PlayFabManager.h"
#include "state/GameManager.h"

namespace economy {

using state::GameManager;
using state::StaticStrings;

void GameConfigrationController::OnEnable() {
  auto& gm = GameManager::Instance();
  // The flag keeps a repeated enable from adding a second set of listeners; OnDisable clears it
  // along with them.
  if (!listening) {
    for (size_t i = 0; i < Toggles.size(); ++i) {
      state::MyGameMode mode = i < modes.size() ? modes[i] : state::MyGameMode::Classic;
      Toggles[i]->onValueChanged.AddListener([this, mode](bool on) { ChangeGameMode(on, mode); });
    }
    listening = true;
  }
  currentBidIndex = 0;
  UpdateBid(true);
  if (!Toggles.empty()) {
    for (size_t i = 1; i < Toggles.size(); ++i) Toggles[i]->SetIsOnWithoutNotify(false);
    Toggles[0]->SetIsOn(true);
  }
  // Set directly as well, so the mode is Classic even if the first toggle reported no change.
  gm.mode = state::MyGameMode::Classic;
  if (TitleText) {
    switch (gm.type) {
      case state::MyGameType::TwoPlayer: TitleText->text = "Two Players"; break;
      case state::MyGameType::FourPlayer: TitleText->text = "Four Players"; break;
      case state::MyGameType::Private: TitleText->text = "Private Room"; break;
    }
  }
  if (privateRoomJoin) privateRoomJoin->SetActive(gm.type == state::MyGameType::Private);
  gm.JoinedByID = false;
}

void GameConfigrationController::OnDisable() {
  for (auto* t : Toggles) t->onValueChanged.RemoveAllListeners();
  listening = false;
  if (privateRoomJoin) privateRoomJoin->SetActive(false);
  currentBidIndex = 0;
  // False keeps payoutCoins at the chosen stake while the label goes back to the lowest one.
  UpdateBid(false);
  if (!Toggles.empty()) Toggles[0]->SetIsOnWithoutNotify(true);
}

void GameConfigrationController::IncreaseBid() {
  if (currentBidIndex < static_cast<int>(StaticStrings::bidValues.size()) - 1) ++currentBidIndex;
  UpdateBid(true);
}

void GameConfigrationController::DecreaseBid() {
  if (currentBidIndex > 0) --currentBidIndex;
  UpdateBid(true);
}

void GameConfigrationController::UpdateBid(bool changeBidInGM) {
  // Label and value share one index, so the two tables must keep the same order and length.
  if (bidText) bidText->text = std::string(StaticStrings::bidValuesStrings[currentBidIndex]);
  if (changeBidInGM) GameManager::Instance().payoutCoins = StaticStrings::bidValues[currentBidIndex];
  if (MinusButton) MinusButton->interactable = currentBidIndex > 0;
}

void GameConfigrationController::ChangeGameMode(bool isActive, state::MyGameMode mode) {
  // A toggle going off is ignored; otherwise the one being left could overwrite the new choice.
  if (isActive) GameManager::Instance().mode = mode;
}

void GameConfigrationController::setCreatedProvateRoom() { GameManager::Instance().JoinedByID = false; }

void GameConfigrationController::startGame() {
  auto& gm = GameManager::Instance();
  int coins = gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0;
  // Coins equal to the stake are enough; a missing profile counts as 0 coins.
  if (coins < gm.payoutCoins) {
    if (dialog) dialog->SetActive(true);
    return;
  }
  auto* manager = accounts::PlayFabManager::Current();
  if (gm.type == state::MyGameType::Private) {
    if (!gm.JoinedByID) {
      engine::Log::Info("Joined and created");
      if (openMatchUp) openMatchUp();
      if (manager) manager->CreatePrivateRoom();
    } else {
      engine::Log::Info("Joined by id!");
      if (openMatchUp) openMatchUp();
    }
    return;
  }
  // Private rooms have returned by now, so the back button and the join call below are for random
  // tables.
  if (openMatchUp) openMatchUp();
  if (auto* screen = matchmaking::ControlAvatars::Current())
    if (screen->backButton) screen->backButton->SetActive(true);
  if (manager) manager->JoinRoomAndStartGame();
}

void GameConfigrationController::HideThisScreen() { gameObject()->SetActive(false); }

}  // namespace economy
