/*
 * A tap runs Request, which leaves at once or opens the question; Confirm and Stay both close it,
 * and Confirm then leaves the table.
 */
#include "table/LeaveMatchDialog.h"

#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "state/GameManager.h"
#include "table/GameGUIController.h"

namespace table {

bool LeaveMatchDialog::NeedsConfirmation() const { return table && !table->iFinished && !table->FinishWindowActive; }

// A stake of 1 reads "1 coin." and 50 reads "50 coins."; zero or less names no sum at all.
std::string LeaveMatchDialog::QuestionFor(int stake) {
  if (stake <= 0) return "Leave this match? It ends here for you.";
  return "Leave this match? You lose your stake of " + std::to_string(stake) + (stake == 1 ? " coin." : " coins.");
}

void LeaveMatchDialog::Request() {
  if (!table) return;
  if (!NeedsConfirmation()) {
    table->LeaveGame(false);
    return;
  }
  if (question) question->text = QuestionFor(state::GameManager::Instance().payoutCoins);
  if (dialog) dialog->SetActive(true);
}

void LeaveMatchDialog::Confirm() {
  if (dialog) dialog->SetActive(false);
  if (table) table->LeaveGame(false);
}

void LeaveMatchDialog::Stay() {
  if (dialog) dialog->SetActive(false);
}

}  // namespace table
