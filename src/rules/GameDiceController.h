#pragma once
#include <array>
#include <string>

#include "engine/Component.h"
#include "engine/TimerQueue.h"

namespace engine {
class Animator;
class Button;
class GameObject;
class Image;
}  // namespace engine

namespace rules {

class LudoGameController;

/// A seat's die: shows whether the seat may roll, takes the local player's tap, draws and animates
/// the value, shows the face and hands the value to the turn controller. It also replays remote
/// players' rolls and performs bots' rolls.
class GameDiceController : public engine::Component {
 public:
  /// The roll animation's state on the animation object.
  static constexpr const char* kRollState = "RollDiceAnimation";

  /// Finds its button and the turn controller; the button starts non-interactive.
  void Start() override;

  /// The seat may roll now (a bot is asked for its roll instead).
  void EnableShot();
  /// Shows the shadow (the local player handed the turn on).
  void DisableShot();
  void EnableDiceShadow();
  void DisableDiceShadow();
  /// Rolls by itself after 0, 1 or 2 whole seconds (auto-play).
  void ScheduleAutoRoll();
  /// Whether an automatic roll is waiting.
  bool AutoRollPending() const;
  /// The local player's roll: draws 1..6, animates it and tells the other players.
  void RollDice();
  /// Animates a roll of a known value.
  void RollDiceStart(int value);
  /// Animates a bot's roll of a known value.
  void RollDiceBot(int value);
  /// End of the roll animation: shows the face and hands the value on.
  void SetDiceValue();
  /// Shows `value` (1 to 6) on the die at once, with no roll and nothing else set off: a board
  /// rebuilt in the middle of a turn whose roll was already drawn.
  void ShowFace(int value);
  /// Switches auto-play on.
  void IsAutoEnabled();
  /// A refereed match: the die is rolling for the local player's request and waits for the face
  /// the server draws.
  bool AwaitsServerFace() const { return awaitingFace; }
  /// The server's face for the request: the rolling die lands on it (at once when its animation
  /// has already ended).
  void LandOn(int value);
  /// The server refused this die's roll request (asked before the server's turn began, say):
  /// the die stops and may be rolled again, by a tap or auto-play.
  void RequestRefused();

  std::array<std::string, 6> diceValueSprites{"dice_face:1", "dice_face:2", "dice_face:3",
                                              "dice_face:4", "dice_face:5", "dice_face:6"};
  engine::GameObject* arrowObject = nullptr;
  engine::GameObject* diceValueObject = nullptr;
  engine::GameObject* diceAnim = nullptr;
  bool isMyDice = false;
  engine::GameObject* LudoController = nullptr;
  LudoGameController* controller = nullptr;
  int player = 1;
  engine::Button* button = nullptr;
  engine::GameObject* notInteractable = nullptr;
  int spriteNum = 0;
  int steps = 0;
  std::string rollSound = "dice_roll";
  std::string myTurnSound = "your_turn";

 private:
  void LookUpParts();
  engine::TimerId autoRoll;
  engine::Image* faceImage = nullptr;
  engine::Animator* rollAnimator = nullptr;
  bool partsFound = false;
  bool awaitingFace = false;
  bool animationEnded = false;
};

}  // namespace rules
