#include "economy/TableSelection.h"

#include "signin/PlayFabManager.h"
#include "economy/SelectedTabluButtonClicked.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "protocol/Economy.h"
#include "accounts/StaticStrings.h"

namespace economy {

std::vector<int> TableSelection::Stakes() {
  const auto& ladder = state::StaticStrings::bidValues;
  return {ladder[0], ladder[1], ladder[2]};
}

std::string TableSelection::TableLabel(int seats, int fee) {
  std::string text = std::to_string(seats) + " seats - ";
  if (fee <= 0) return text + "practice";
  return text + "fee " + std::to_string(fee) + "\nwin " +
         std::to_string(fee * ludo::protocol::economy::PrizeMultiple(seats, 1));
}

void TableSelection::OnEnable() { Refresh(); }

void TableSelection::Refresh() {
  auto* manager = accounts::PlayFabManager::Current();
  staked = manager != nullptr && manager->CanPlayAgainstBots();
  if (notice) notice->text = staked ? kStakedNotice : kPracticeNotice;
  for (auto* table : tables) table->gameObject()->SetActive((table->fee > 0) == staked);
}

}  // namespace economy
