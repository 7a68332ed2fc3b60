#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Widgets.h"

namespace rules {

class LudoGameController;
class LudoPathObjectController;

/// One pawn: may it move, walk it square by square, resolve its arrival (joint, capture, home) and
/// decide whether the seat rolls again or the turn ends. It also scores a move for bots.
class LudoPawnController : public engine::Component {
 public:
  /// Finds the turn controller ("GameSpecific"), records the base position and scale, turns the
  /// button off and allows joints in Master matches.
  void Start() override;

  /// Shows or hides the highlight ring and makes the button tappable or not (always hidden while
  /// a bot has the turn).
  void Highlight(bool active);
  /// May this pawn move `steps`? Highlights it when it may.
  bool CheckIfCanMove(int steps);
  /// The rules' answer of CheckIfCanMove, without highlighting.
  bool CanMove(int steps) const;
  /// The rules' score of moving `steps` (bots take the best, ties to the earlier pawn).
  int GetMoveScore(int steps) const;
  /// The local player's move of this pawn: tells the other players, then walks.
  void MakeMove();
  /// Replays a move of a remote player or a bot; sends nothing.
  void MakeMovePC();
  /// Walks `steps` squares forward, one hop of singlePathSpeed seconds after another.
  void MoveBySteps(int steps);
  /// Brings the pawn out of its base onto the start square.
  void GoToStartPosition();
  /// Sends the pawn (and its joint partner) back to base.
  void GoToInitPosition(bool callEnd);
  /// One timed hop: waits `delay` hops, then moves from -> to in `time` seconds.
  void MoveDelayed(int delay, engine::Vec2 from, engine::Vec2 to, float time, bool last, bool playSound);
  /// Sets the pawn's position (every animation step).
  void UpdatePosition(engine::Vec2 pos);
  /// Restores the initial scale.
  void resetScale();
  /// Resolves the arrival when the last hop of a move ends.
  void MoveFinished();
  /// One second later asks the table controller to end the turn.
  void CheckTurnDelay();
  /// Puts the pawn straight on path index `pathIndex` (-1: its base), with no walk and no sound: a
  /// board rebuilt from the rules (a device back at its kept seat).
  void PlaceAt(int pathIndex);
  /// Shows this pawn and `other`, standing on one square, as a joint with this one as its main.
  void ShowJointWith(LudoPawnController* other) { FormJoint(other); }
  /// Arranges the first `count` pawns of the square at path index `index` side by side.
  void RepositionPawns(int count, int index);

  bool inJoint() const { return pawnInJoint != nullptr; }
  /// Whether the highlight ring shows or the pawn can be tapped.
  bool Highlighted() const { return (highlight && highlight->activeSelf()) || (button && button->interactable); }
  int pathLength() const { return static_cast<int>(path.size()); }

  std::string killedPawnSound = "capture";
  std::string inHomeSound = "home";
  engine::GameObject* pawnTop = nullptr;
  engine::GameObject* pawnTopMultiple = nullptr;
  LudoPawnController* pawnInJoint = nullptr;
  bool mainInJoint = false;
  engine::GameObject* highlight = nullptr;
  bool isOnBoard = false;
  LudoGameController* ludoController = nullptr;
  std::vector<LudoPathObjectController*> path;
  int currentPosition = -1;
  float singlePathSpeed = 0.13f;
  float MoveToStartPositionSpeed = 0.25f;
  engine::Vec3 initScale;
  int index = 0;
  bool myTurn = false;
  int playerIndex = 0;
  std::vector<std::string> sound{"step"};
  engine::Vec2 initPosition;
  bool canMakeJoint = false;
  int currentAudioSource = 0;
  engine::Button* button = nullptr;

 private:
  void StartMove();
  void PlayStepSound();
  /// Moves the pawn to the end of its siblings, so it is drawn above the others.
  void DrawOnTop();
  void ResolveArrival(bool movedAsJoint);
  void FormJoint(LudoPawnController* other);
  void DissolveJoint();
  void ShowJointMarker(bool joint);
  void LeaveSquare();
  void SetSize(float factor);
  engine::Vec2 SquarePosition(int pathIndex) const;

  /// While a joint walks, each pawn names the other; the later of the two arrivals resolves the
  /// move, so a joint's move ends exactly once whichever hop finishes first.
  LudoPawnController* moveMate = nullptr;
  bool waitingForMate = false;
  bool movingAsJoint = false;
};

}  // namespace rules
