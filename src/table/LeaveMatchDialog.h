#pragma once
#include <string>

#include "engine/Component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace table {

class GameGUIController;

/// The board's leave control. While the match still runs for the local player, leaving forfeits
/// the stake, so it asks first; once the player holds a place (or the match is over) it leaves,
/// or opens the results, at once.
class LeaveMatchDialog : public engine::Component {
 public:
  /// The leave control was tapped.
  void Request();
  /// "Leave" in the question.
  void Confirm();
  /// "Stay" in the question.
  void Stay();
  /// Whether a tap on leave asks first.
  bool NeedsConfirmation() const;
  /// The question for a match at `stake` coins each.
  static std::string QuestionFor(int stake);

  GameGUIController* table = nullptr;
  engine::GameObject* dialog = nullptr;
  engine::Text* question = nullptr;
};

}  // namespace table
