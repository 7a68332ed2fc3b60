#include "table/PlayerInfoController.h"

#include <cmath>

#include "accounts/StaticStrings.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "state/GameManager.h"

namespace table {

namespace {

void SetText(engine::GameObject* object, const std::string& value) {
  if (!object) return;
  if (auto* text = object->GetComponent<engine::Text>()) text->text = value;
}

// Accepts null, and skips SetActive when the object is already in the wanted state.
void Show(engine::GameObject* object, bool on) {
  if (object && object->activeSelf() != on) object->SetActive(on);
}

}  // namespace

void PlayerInfoController::Start() {
  if (!state::StaticStrings::isFourPlayerModeEnabled) {
    Show(FourPlayerWinsValue, false);
    Show(FourPlayerWinsText, false);
  }
  // Taken now because FillData overwrites this same sprite; later it would be some player's
  // picture.
  if (avatar)
    if (auto* image = avatar->GetComponent<engine::Image>()) defaultAvatar = image->sprite;
}

std::string PlayerInfoController::WinRateText(int wins, int played) {
  // Keeps the division below from running with zero games.
  if (played == 0 || wins == 0) return "0%";
  float rate = static_cast<float>(wins) / static_cast<float>(played) * 100.0f;
  // With the default rounding mode 1 win in 8 games is 12.5 and gives "12%", while 3 in 8 is 37.5
  // and gives "38%".
  return std::to_string(static_cast<long>(std::nearbyint(rate))) + "%";
}

void PlayerInfoController::ShowPlayerInfo(const std::string& sprite, const std::string& name,
                                          const std::shared_ptr<accounts::MyPlayerData>& data) {
  Show(editProfileButton, false);
  Show(addFriendButton, true);
  Show(window, true);
  FillData(sprite, name, data);
}

void PlayerInfoController::ShowPlayerInfo(int seatIndex) {
  auto& gm = state::GameManager::Instance();
  index = seatIndex;
  Show(window, true);
  if (seatIndex == 0) {
    Show(editProfileButton, true);
    Show(addFriendButton, false);
    FillData(gm.avatarMy, gm.nameMy, gm.myPlayerData);
    return;
  }
  Show(addFriendButton, true);
  Show(editProfileButton, false);
  if (seatIndex > 0 && seatIndex < static_cast<int>(gm.playerObjects.size())) {
    auto& seat = *gm.playerObjects[seatIndex];
    FillData(seat.avatar, seat.name, seat.data);
  }
}

void PlayerInfoController::FillData(const std::string& sprite, const std::string& name,
                                    const std::shared_ptr<accounts::MyPlayerData>& data) {
  if (avatar)
    if (auto* image = avatar->GetComponent<engine::Image>()) image->sprite = sprite.empty() ? defaultAvatar : sprite;
  SetText(playername, name);
  if (!data || !data->hasData()) {
    // The record has not arrived (or failed to load): show no numbers rather than made-up zeros.
    for (auto* value : {TotalEarningsValue, GamesPlayedValue, CurrentMoneyValue, GamesWonValue, TwoPlayerWinsValue,
                        FourPlayerWinsValue, WinRateValue})
      SetText(value, "-");
    return;
  }
  int two = data->GetTwoPlayerWins();
  int four = data->GetFourPlayerWins();
  int played = data->GetPlayedGamesCount();
  SetText(TotalEarningsValue, std::to_string(data->GetTotalEarnings()));
  SetText(GamesPlayedValue, std::to_string(played));
  SetText(CurrentMoneyValue, std::to_string(data->GetCoins()));
  // The record keeps wins per table size, so the total is summed here and again for the rate: 3
  // and 1 wins in 8 games show "4" and "50%".
  SetText(GamesWonValue, std::to_string(two + four));
  SetText(TwoPlayerWinsValue, std::to_string(two));
  SetText(FourPlayerWinsValue, std::to_string(four));
  SetText(WinRateValue, WinRateText(two + four, played));
}

}  // namespace table
