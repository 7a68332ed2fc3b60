#include "table/GameFinishWindowController.h"

#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "services/RealtimeClient.h"
#include "state/GameManager.h"

namespace table {

namespace {

// Accepts null, so unset scene parts are skipped, and leaves an object alone that is already in
// the wanted state.
void Show(engine::GameObject* object, bool on) {
  if (object && object->activeSelf() != on) object->SetActive(on);
}

// An index past the end gives null, which Show accepts, so a list may be shorter than the rows.
engine::GameObject* At(const std::vector<engine::GameObject*>& list, size_t i) {
  return i < list.size() ? list[i] : nullptr;
}

}  // namespace

void GameFinishWindowController::Start() {
  for (auto* row : AvatarsMain) Show(row, false);
}

void GameFinishWindowController::FillRow(size_t row, const state::PlayerObject& seat) {
  auto& gm = state::GameManager::Instance();
  Show(At(AvatarsMain, row), true);
  if (auto* picture = At(AvatarsImage, row))
    if (auto* image = picture->GetComponent<engine::Image>()) image->sprite = seat.avatar;
  if (auto* name = At(Names, row))
    if (auto* text = name->GetComponent<engine::Text>()) text->text = seat.name;
  // The background marks the local player's own row only.
  Show(At(Backgrounds, row), seat.id == gm.myPlayFabId);
}

void GameFinishWindowController::showWindow(const Seats& playersFinished, const Seats& otherPlayers,
                                            int firstPlacePrize, int secondPlacePrize) {
  if (secondPlacePrize == 0) Show(At(PrizeMainObjects, 1), false);
  if (firstPlacePrize == 0) Show(At(PrizeMainObjects, 0), false);  // a free table pays nothing
  Show(playAgainButton, state::GameManager::Instance().type != state::MyGameType::Private);
  prizes = {firstPlacePrize, secondPlacePrize};
  ShowPrizes();
  Show(Window, true);
  auto& gm = state::GameManager::Instance();
  if (!gm.diceVerdict.empty())
    ShowDiceVerdict(gm.diceVerdict, gm.diceVerified);
  if ((gm.diceVerdict.empty() && gm.realtime && gm.realtime->Refereed()) ||
      gm.prize == state::GameManager::Prize::Pending)
    SetUpdating(true);  // the reveal, or the server's word on the prizes, is on its way
  size_t row = 0;
  for (; row < playersFinished.size() && row < AvatarsMain.size(); ++row) FillRow(row, *playersFinished[row]);
  const size_t placed = row;
  for (size_t j = 0; j < otherPlayers.size() && placed + j < AvatarsMain.size(); ++j) {
    size_t r = placed + j;
    // No second prize next to a seat without a place.
    if (r == 1) Show(At(PrizeMainObjects, 1), false);
    FillRow(r, *otherPlayers[j]);
    if (otherPlayers.size() >= 2) Show(At(placeIndicators, r), false);
  }
}

void GameFinishWindowController::Update() {
  auto& gm = state::GameManager::Instance();
  if (gm.prize != shownPrize) ShowPrizes();
  if (!gm.diceVerdict.empty() && gm.diceVerdict != shownVerdict) ShowDiceVerdict(gm.diceVerdict, gm.diceVerified);
  if (!gm.diceVerdict.empty() && gm.prize != state::GameManager::Prize::Pending) SetUpdating(false);
}

std::string GameFinishWindowController::PrizeText(state::GameManager::Prize prize, int coins) {
  using Prize = state::GameManager::Prize;
  switch (prize) {
    case Prize::Pending:
      return "Prize pending";
    case Prize::Refused:
      return "Refunded";
    case Prize::Shown:
    case Prize::Paid:
      break;
  }
  return std::to_string(coins);
}

void GameFinishWindowController::ShowPrizes() {
  auto& gm = state::GameManager::Instance();
  shownPrize = gm.prize;
  // Until the server says the prizes are paid, the window shows no coins it has not paid.
  for (size_t i = 0; i < 2; ++i)
    if (auto* prize = At(prizeText, i))
      if (auto* text = prize->GetComponent<engine::Text>()) text->text = PrizeText(gm.prize, prizes[i]);
}

void GameFinishWindowController::ShowDiceVerdict(const std::string& text, bool verified) {
  shownVerdict = text;
  if (!diceVerdict) return;
  if (auto* label = diceVerdict->GetComponent<engine::Text>()) {
    label->text = text;
    label->color = verified ? engine::Color{40, 140, 60, 255} : engine::Color{220, 30, 30, 255};
  }
  Show(diceVerdict, true);
}

void GameFinishWindowController::RecordPlayAgain(int seats) {
  auto& gm = state::GameManager::Instance();
  gm.playAgain.wanted = gm.type != state::MyGameType::Private;
  gm.playAgain.offline = gm.offlineMode || gm.againstBots;
  gm.playAgain.type = gm.type;
  gm.playAgain.mode = gm.mode;
  gm.playAgain.stake = gm.payoutCoins;
  gm.playAgain.seats = seats;
}

}  // namespace table
