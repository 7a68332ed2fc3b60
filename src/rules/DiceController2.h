#pragma once
#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace rules {

class GameDiceController;

/// Sits on a die's animation object and tells the die when the roll animation has ended.
class DiceController2 : public engine::Component {
 public:
  /// Listens to the Animator on the same object (added before this component).
  void Awake() override;
  /// The animation ended: the die shows its face.
  void FinishAnim();

  engine::GameObject* mainDice = nullptr;

 private:
  GameDiceController* die = nullptr;
};

}  // namespace rules
