#pragma once
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "state/MyGameMode.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Toggle;
}  // namespace engine

namespace matchmaking {
class ControlAvatars;
}

namespace economy {

/// The game configuration screen: a stake stepped along the fixed ladder, the mode picked with
/// toggles, and the start of a random table or a private room. Opens at the lowest stake.
class GameConfigrationController : public engine::Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

  void IncreaseBid();
  void DecreaseBid();
  /// Shows the stake of the ladder position; with `changeBidInGM` it also becomes the table's stake.
  void UpdateBid(bool changeBidInGM);
  void ChangeGameMode(bool isActive, state::MyGameMode mode);
  /// The private panel's create button: the player will create the room.
  void setCreatedProvateRoom();
  /// Checks the coins and starts a random table or the private room.
  void startGame();
  void HideThisScreen();

  engine::Text* TitleText = nullptr;
  engine::Text* bidText = nullptr;
  engine::Button* MinusButton = nullptr;
  engine::Button* PlusButton = nullptr;
  std::vector<engine::Toggle*> Toggles;
  std::vector<state::MyGameMode> modes{state::MyGameMode::Classic, state::MyGameMode::Master, state::MyGameMode::Quick};
  engine::GameObject* privateRoomJoin = nullptr;
  /// The not-enough-coins dialog of the menu.
  engine::GameObject* dialog = nullptr;
  /// Opens the match-up screen (SetMyData.MatchPlayer).
  std::function<void()> openMatchUp;
  int currentBidIndex = 0;

 private:
  bool listening = false;
};

}  // namespace economy
