#include "rules/LudoPawnController.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/Match.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "protocol/events/MatchEvents.h"
#include "rules/GameDiceController.h"
#include "rules/ITableController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPathObjectController.h"
#include "state/GameManager.h"

namespace rules {

using engine::GameObject;
using state::GameManager;

void LudoPawnController::Start() {
  if (!ludoController) {
    if (auto* specific = engine().Find(LudoGameController::kObjectName))
      ludoController = specific->GetComponent<LudoGameController>();
  }
  initScale = gameObject()->transform.scale;
  initPosition = gameObject()->transform.position;
  if (!button) button = gameObject()->GetComponent<engine::Button>();
  if (button) {
    button->interactable = false;
    button->onClick.AddListener([this] { MakeMove(); });
  }
  canMakeJoint = GameManager::Instance().mode == state::MyGameMode::Master;
}

void LudoPawnController::Highlight(bool active) {
  auto* current = GameManager::Instance().currentPlayer;
  if (current && current->isBot) active = false;
  const bool was = Highlighted();
  if (highlight && highlight->activeSelf() != active) highlight->SetActive(active);
  if (button) button->interactable = active;
  if (active && !was && ludoController) ludoController->highlighted.push_back(this);
}

bool LudoPawnController::CheckIfCanMove(int steps) {
  if (!CanMove(steps)) return false;
  // A bot's pawns are never highlighted (Highlight keeps them plain), so there is nothing to do.
  auto* current = GameManager::Instance().currentPlayer;
  if (!current || !current->isBot) Highlight(true);
  return true;
}

bool LudoPawnController::CanMove(int steps) const {
  core::Match* rules = ludoController ? ludoController->Rules() : nullptr;
  return rules && rules->CanMove(playerIndex, index, steps);
}

int LudoPawnController::GetMoveScore(int steps) const {
  core::Match* rules = ludoController ? ludoController->Rules() : nullptr;
  return rules ? rules->MoveScore(playerIndex, index, steps) : 0;
}

void LudoPawnController::MakeMove() {
  auto& gm = GameManager::Instance();
  auto* table = ludoController->gUIController;
  int seat = table ? table->GetCurrentPlayerIndex() : playerIndex;
  // The rules decide first; a move they refuse is neither sent nor walked.
  const core::MoveResult* moved = ludoController->ApplyMove(this, ludoController->steps);
  if (!moved) return;
  const int walked = moved->steps;  // a joint walks what the rules say
  // The value travels as rolled; the receiver's rules halve it for a joint as ours do.
  if (ludoController->SendsEvents())
    ludoController->SendEvent(LudoGameController::PawnMove,
                              ludo::protocol::PawnMoveEvent{index, seat, ludoController->steps}.Format());
  if (pawnInJoint) ludoController->steps = walked;
  gm.diceShot = true;
  myTurn = true;
  if (pawnInJoint) pawnInJoint->myTurn = true;
  if (table) table->PauseTimers();
  ludoController->Unhighlight();
  StartMove();
}

void LudoPawnController::MakeMovePC() {
  // A remote player's or a bot's move is checked by the same rules as the local player's: one
  // they refuse (out of turn, not for this roll, past the home) is dropped.
  const core::MoveResult* moved = ludoController->ApplyMove(this, ludoController->steps);
  if (!moved) return;
  if (pawnInJoint) ludoController->steps = moved->steps;  // a joint walks what the rules say
  myTurn = false;
  if (pawnInJoint) pawnInJoint->myTurn = false;
  if (auto* table = ludoController->gUIController) table->PauseTimers();
  StartMove();
}

void LudoPawnController::StartMove() {
  ++ludoController->stats.moves;
  ludoController->SetPhase(TurnPhase::Moving);
  if (currentPosition < 0) {
    GoToStartPosition();
  } else if (pawnInJoint) {
    LudoPawnController* partner = pawnInJoint;
    moveMate = partner;
    partner->moveMate = this;
    waitingForMate = partner->waitingForMate = false;
    movingAsJoint = partner->movingAsJoint = true;
    partner->MoveBySteps(ludoController->steps);
    MoveBySteps(ludoController->steps);
    partner->isOnBoard = true;
  } else {
    movingAsJoint = false;
    MoveBySteps(ludoController->steps);
  }
  isOnBoard = true;
}

void LudoPawnController::LeaveSquare() {
  if (currentPosition < 0 || currentPosition >= pathLength()) return;
  auto* square = path[currentPosition];
  if (!square->RemovePawn(this)) return;
  if (!square->pawns.empty()) {
    // A joint partner that stays behind keeps the joint's place; others spread out again.
    LudoPawnController* first = square->pawns[0];
    if (!first->pawnInJoint) first->RepositionPawns(static_cast<int>(square->pawns.size()), first->currentPosition);
  }
}

void LudoPawnController::DrawOnTop() {
  // Already the last of its siblings (it usually is, having just walked): nothing to move.
  GameObject* self = gameObject();
  const GameObject* parent = self->parent();
  if (parent && !parent->children().empty() && parent->children().back().get() == self) return;
  self->SetAsLastSibling();
}

void LudoPawnController::MoveBySteps(int steps) {
  LeaveSquare();
  DrawOnTop();
  if (steps <= 0) return;
  SetSize(1.2f);
  const int first = currentPosition;
  currentPosition += steps;
  // One tween carries the whole walk: its x runs from 0 to `steps` squares and each frame maps it
  // onto the hop under way, so a walk of n squares looks and sounds like n hops of singlePathSpeed
  // each but costs one tween and one end instead of n.
  engine().tweens().Move(
      this, {0.0f, 0.0f}, {static_cast<float>(steps), 0.0f}, static_cast<double>(singlePathSpeed) * steps,
      engine().time(),
      [this, first, steps, hopsSounded = 0](engine::Vec2 p) mutable {
        const int hop = std::clamp(static_cast<int>(p.x), 0, steps - 1);
        // A hop's step sound plays on the first frame of that hop (the end frame sounds the rest).
        const int begun = p.x >= static_cast<float>(steps) ? steps : hop + 1;
        for (; hopsSounded < begun; ++hopsSounded) PlayStepSound();
        if (begun == steps && p.x >= static_cast<float>(steps)) {
          UpdatePosition(SquarePosition(first + steps));  // the end: exactly on the square
          return;
        }
        UpdatePosition(
            Lerp(SquarePosition(first + hop), SquarePosition(first + hop + 1), p.x - static_cast<float>(hop)));
      },
      [this] { MoveFinished(); });
}

void LudoPawnController::PlayStepSound() {
  if (!sound.empty()) engine().audio().Play(sound[currentAudioSource % sound.size()]);
  ++currentAudioSource;
}

void LudoPawnController::GoToStartPosition() {
  DrawOnTop();
  currentPosition = 0;
  movingAsJoint = false;
  MoveDelayed(0, initPosition, SquarePosition(0), MoveToStartPositionSpeed, true, true);
}

void LudoPawnController::GoToInitPosition(bool /*callEnd*/) {
  // A pawn sent home mid-walk (its seat left) must not arrive afterwards.
  engine().tweens().CancelOwner(this);
  LeaveSquare();
  engine().audio().Play(killedPawnSound);
  DrawOnTop();
  isOnBoard = false;
  currentPosition = -1;
  moveMate = nullptr;
  waitingForMate = false;
  ShowJointMarker(false);
  MoveDelayed(0, gameObject()->transform.position, initPosition, MoveToStartPositionSpeed, true, false);
  if (LudoPawnController* partner = pawnInJoint) {
    partner->pawnInJoint = nullptr;
    partner->mainInJoint = false;
    partner->GoToInitPosition(false);
    pawnInJoint = nullptr;
    mainInJoint = false;
  }
}

void LudoPawnController::PlaceAt(int pathIndex) {
  engine().tweens().CancelOwner(this);
  LeaveSquare();
  moveMate = nullptr;
  waitingForMate = movingAsJoint = false;
  resetScale();
  if (pathIndex < 0 || pathIndex >= pathLength()) {
    currentPosition = -1;
    isOnBoard = false;
    UpdatePosition(initPosition);
    return;
  }
  currentPosition = pathIndex;
  isOnBoard = true;
  UpdatePosition(SquarePosition(pathIndex));
  path[pathIndex]->AddPawn(this);
}

void LudoPawnController::MoveDelayed(int delay, engine::Vec2 from, engine::Vec2 to, float time, bool last,
                                     bool playSound) {
  SetSize(1.2f);
  double start = engine().time() + static_cast<double>(singlePathSpeed) * delay;
  // The hop is a tween that starts later; its step sound plays on its first frame, so a walk of n
  // squares costs n tween ends and no extra timers.
  engine().tweens().Move(
      this, from, to, time, start,
      [this, playSound, played = false](engine::Vec2 p) mutable {
        if (playSound && !played) {
          played = true;
          PlayStepSound();
        }
        UpdatePosition(p);
      },
      last ? engine::InlineFunction<void()>([this] { MoveFinished(); }) : engine::InlineFunction<void()>());
}

void LudoPawnController::UpdatePosition(engine::Vec2 pos) { gameObject()->transform.position = pos; }

void LudoPawnController::resetScale() { gameObject()->transform.scale = initScale; }

void LudoPawnController::SetSize(float factor) {
  auto& scale = gameObject()->transform.scale;
  scale.x = initScale.x * factor;
  scale.y = initScale.y * factor;
}

engine::Vec2 LudoPawnController::SquarePosition(int pathIndex) const {
  return path[pathIndex]->gameObject()->transform.position;
}

void LudoPawnController::MoveFinished() {
  resetScale();
  if (currentPosition < 0) return;
  path[currentPosition]->AddPawn(this);
  if (moveMate) {
    LudoPawnController* mate = moveMate;
    if (!mate->waitingForMate) {
      waitingForMate = true;  // the other half of the joint is still walking
      return;
    }
    mate->waitingForMate = false;
    mate->moveMate = nullptr;
    moveMate = nullptr;
    LudoPawnController* main = mainInJoint ? this : mate;
    main->ResolveArrival(true);
    return;
  }
  ResolveArrival(movingAsJoint);
}

void LudoPawnController::ShowJointMarker(bool joint) {
  if (pawnTop && pawnTop->activeSelf() == joint) pawnTop->SetActive(!joint);
  if (pawnTopMultiple && pawnTopMultiple->activeSelf() != joint) pawnTopMultiple->SetActive(joint);
}

void LudoPawnController::FormJoint(LudoPawnController* other) {
  mainInJoint = true;
  pawnInJoint = other;
  other->mainInJoint = false;
  other->pawnInJoint = this;
  ShowJointMarker(true);
  other->ShowJointMarker(true);
  // The two pawns of a joint stand exactly on the square.
  engine::Vec2 here = SquarePosition(currentPosition);
  UpdatePosition(here);
  other->UpdatePosition(here);
  resetScale();
  other->resetScale();
}

void LudoPawnController::DissolveJoint() {
  LudoPawnController* partner = pawnInJoint;
  ShowJointMarker(false);
  partner->ShowJointMarker(false);
  partner->pawnInJoint = nullptr;
  partner->mainInJoint = false;
  pawnInJoint = nullptr;
  mainInJoint = false;
}

void LudoPawnController::ResolveArrival(bool /*movedAsJoint*/) {
  auto& gm = GameManager::Instance();
  auto* square = path[currentPosition];
  // The rules decided the move when it began; the arrival shows what they decided.
  std::optional<core::MoveResult> decided;
  if (const core::MoveResult* r = ludoController->PendingMove()) decided = *r;
  ludoController->ClearPendingMove();
  if (decided) {
    for (const core::PawnRef& captured : decided->captured) {
      LudoPawnController* other = ludoController->SeatPawns(captured.seat)[captured.pawn];
      if (other && other->currentPosition >= 0) other->GoToInitPosition(false);
    }
    if (decided->jointFormed)
      if (LudoPawnController* with = ludoController->SeatPawns(decided->jointWith.seat)[decided->jointWith.pawn])
        FormJoint(with);
    if (decided->jointBroken && pawnInJoint) DissolveJoint();
    ludoController->ShowLocks();
  }
  if (!pawnInJoint) RepositionPawns(static_cast<int>(square->pawns.size()), currentPosition);
  const bool home = currentPosition == pathLength() - 1;
  if (home) engine().audio().Play(inHomeSound);

  auto* table = ludoController->gUIController;
  auto* seat = gm.currentPlayer;
  // A refereed match's bots are driven by the server, like a remote player.
  const bool drivesMove = myTurn || (seat && seat->isBot && !ludoController->Refereed());
  if (table && table->MatchOver()) return;
  if (!drivesMove || !seat) {
    // A remote player's move: its device sends what follows (a roll or the hand-over).
    ludoController->SetPhase(TurnPhase::Roll);
    if (table) table->restartTimer();
    return;
  }
  if (decided && decided->seatFinished) {
    ludoController->SetPhase(TurnPhase::Ending);
    if (table) table->FinishedGame();
    return;
  }
  if (decided) ludoController->nextShotPossible = decided->rollAgain;
  if (ludoController->nextShotPossible) {
    ludoController->SetPhase(TurnPhase::Roll);
    if (auto* die = ludoController->SeatDie(table ? table->GetCurrentPlayerIndex() : playerIndex)) die->EnableShot();
    if (table) table->restartTimer();
  } else {
    ludoController->SetPhase(TurnPhase::Ending);
    CheckTurnDelay();
  }
}

void LudoPawnController::CheckTurnDelay() {
  After(1.0, [this] {
    if (auto* table = ludoController->gUIController) table->SendFinishTurn(false);
  });
}

void LudoPawnController::RepositionPawns(int count, int pathIndex) {
  if (count < 1 || pathIndex < 0 || pathIndex >= pathLength()) return;
  auto* square = path[pathIndex];
  const int myIndex = GameManager::Instance().myPlayerIndex;
  count = std::min<int>(count, static_cast<int>(square->pawns.size()));
  // Other seats' pawns first (latest arrival first), the local player's last, so they draw on top.
  std::array<LudoPawnController*, 16> order;  // only order[front..back) is written and read
  int front = 8, back = 8;
  for (int i = 0; i < count && i < 8; ++i) {
    LudoPawnController* p = square->pawns[i];
    if (p->playerIndex == myIndex) {
      order[back++] = p;
    } else {
      order[--front] = p;
    }
  }
  const int n = back - front;
  const engine::Vec2 centre = square->gameObject()->transform.position;
  const float w = 20.0f / static_cast<float>(n);
  const float f = 1.05f - 0.05f * static_cast<float>(n);
  for (int j = 0; j < n; ++j) {
    LudoPawnController* p = order[front + j];
    p->UpdatePosition({centre.x - 10.0f + w * (static_cast<float>(j) + 0.5f), centre.y});
    p->SetSize(f);
    p->DrawOnTop();
  }
}

}  // namespace rules
