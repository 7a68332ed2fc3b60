#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"

namespace engine {
class GameObject;
}

namespace table {

/// The results window: one row per seat (placed seats by place, then those still playing) and the
/// table's two prizes. Filled once per match.
class GameFinishWindowController : public engine::Component {
 public:
  using Seats = std::vector<std::shared_ptr<state::PlayerObject>>;
  /// Hides every row.
  void Start() override;
  /// Opens the window with the placed seats (first place first), the unplaced ones and the prizes.
  void showWindow(const Seats& playersFinished, const Seats& otherPlayers, int firstPlacePrize, int secondPlacePrize);
  /// "Play again": remembers this match's table (online: mode, size and stake; offline: seats
  /// and fee) for the menu, which looks for the same table again once it is back. A private
  /// room is no table to look for: its window has no such button.
  static void RecordPlayAgain(int seats);

  engine::GameObject* Window = nullptr;
  std::vector<engine::GameObject*> AvatarsMain;
  std::vector<engine::GameObject*> AvatarsImage;
  std::vector<engine::GameObject*> Names;
  std::vector<engine::GameObject*> Backgrounds;
  std::vector<engine::GameObject*> PrizeMainObjects;
  std::vector<engine::GameObject*> prizeText;
  std::vector<engine::GameObject*> placeIndicators;
  /// The line under the rows that says whether the dice were verified.
  engine::GameObject* diceVerdict = nullptr;

  /// A verdict that arrives after the window opened is shown as it comes.
  void Update() override;
  /// Shows the dice verdict.
  void ShowDiceVerdict(const std::string& text, bool verified);
  /// What a prize's line says: its coins once paid (or at a table without a referee), "Prize
  /// pending" until the server says, "Refunded" when the match was refunded instead.
  static std::string PrizeText(state::GameManager::Prize prize, int coins);
  engine::GameObject* playAgainButton = nullptr;

 private:
  void FillRow(size_t row, const state::PlayerObject& seat);
  void ShowPrizes();
  std::string shownVerdict;
  state::GameManager::Prize shownPrize = state::GameManager::Prize::Shown;
  std::array<int, 2> prizes{};
};

}  // namespace table
