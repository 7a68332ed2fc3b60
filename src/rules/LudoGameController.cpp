#include "rules/LudoGameController.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "core/OfflineReplay.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Widgets.h"
#include "protocol/events/MatchEvents.h"
#include "rules/GameDiceController.h"
#include "rules/ITableController.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"
#include "state/GameManager.h"
#include "state/MyGameMode.h"

namespace rules {

using state::GameManager;

void LudoGameController::Start() {
  auto& gm = GameManager::Instance();
  gm.miniGame = this;
  if (gm.realtime) {
    eventHandle = gm.realtime->AddEventHandler(
        [this](uint8_t code, const services::EventContent& content, int sender) { OnEvent(code, content, sender); });
  }
  if (!gUIController && GameGui) gUIController = GameGui->GetComponent<ITableController>();
  botPawns.reserve(4);
  highlighted.reserve(8);
  // A non-zero diceSeed fixes this device's dice stream; 0 means a fresh seed from the engine's
  // random.
  deviceDice.Seed(diceSeed != 0 ? diceSeed : engine().random().NextU64());
}

void LudoGameController::OnDestroy() {
  auto& gm = GameManager::Instance();
  if (gm.realtime && eventHandle) gm.realtime->RemoveEventHandler(eventHandle);
  eventHandle = 0;
  // Cleared only while it still points here, so another board that has registered itself meanwhile
  // keeps its place.
  if (gm.miniGame == this) gm.miniGame = nullptr;
}

// Creates the core on first use and returns the same one afterwards. It gives null while no seats
// are published or when Create refuses the setup; nothing is stored then, so the next call tries
// again and callers must test the result.
core::Match* LudoGameController::Rules() {
  if (rulesCore) return &*rulesCore;
  // The table publishes the seats when the scene starts, before the first turn asks for them.
  auto& gm = GameManager::Instance();
  if (gm.playerObjects.empty()) return nullptr;
  core::MatchSetup setup;
  // The plain cast relies on both enums numbering their modes alike.
  setup.mode = static_cast<core::Mode>(gm.mode);
  for (auto& seat : gm.playerObjects) setup.seats.push_back({seat->id, seat->isBot});
  if (gUIController) setup.quarters = gUIController->SeatQuarters();
  setup.firstSeat = TableSeat();
  auto created = core::Match::Create(setup);
  if (!created) {
    engine::Log::Error("The board cannot start: " + created.refusal().text);
    return nullptr;
  }
  rulesCore = std::move(created.value());
  return &*rulesCore;
}

const core::MoveResult* LudoGameController::ApplyMove(LudoPawnController* pawn, int value) {
  core::Match* rules = Rules();
  if (!rules || !pawn) return nullptr;
  auto moved = rules->ApplyMove(pawn->playerIndex, pawn->index, value);
  if (!moved) {
    engine::Log::Info("Move refused: " + moved.refusal().text);
    return nullptr;
  }
  pendingMove = moved.value();
  stats.captures += static_cast<uint64_t>(pendingMove->captured.size());
  return &*pendingMove;
}

// Copies the core's home-entry and finished-pawn state into the seats. Lock objects are only
// hidden here, never shown again.
void LudoGameController::ShowLocks() {
  core::Match* rules = Rules();
  if (!rules) return;
  auto& seats = GameManager::Instance().playerObjects;
  for (size_t i = 0; i < seats.size() && static_cast<int>(i) < rules->SeatCount(); ++i) {
    auto& seat = *seats[i];
    seat.canEnterHome = rules->CanEnterHome(static_cast<int>(i));
    seat.finishedPawns = rules->FinishedPawns(static_cast<int>(i));
    if (seat.canEnterHome && seat.homeLockObjects && seat.homeLockObjects->activeSelf())
      seat.homeLockObjects->SetActive(false);
  }
}

int LudoGameController::DrawRoll() { return deviceDice.Roll(); }

void LudoGameController::CacheSeats() {
  // The table wires the seats when the scene starts, before the first turn asks for them.
  auto& seats = GameManager::Instance().playerObjects;
  for (size_t i = 0; i < seats.size() && i < 4; ++i) {
    seatDice[i] = seats[i]->dice ? seats[i]->dice->GetComponent<GameDiceController>() : nullptr;
    for (int p = 0; p < 4; ++p)
      seatPawns[i][p] = seats[i]->pawns[p] ? seats[i]->pawns[p]->GetComponent<LudoPawnController>() : nullptr;
  }
  // Without seats the flag stays false, so the next lookup tries again instead of keeping an empty
  // cache.
  seatsCached = !seats.empty();
}

// A seat outside 0..3 gets a shared array of four nulls, so callers can loop over the result
// without a range check but must test each entry.
const std::array<LudoPawnController*, 4>& LudoGameController::SeatPawns(int seat) {
  if (!seatsCached) CacheSeats();
  static const std::array<LudoPawnController*, 4> none{};
  return seat >= 0 && seat < 4 ? seatPawns[seat] : none;
}

GameDiceController* LudoGameController::SeatDie(int seat) {
  if (!seatsCached) CacheSeats();
  return seat >= 0 && seat < 4 ? seatDice[seat] : nullptr;
}

// Reads the seat list on each call instead of the cache SeatDie uses, which lets const queries
// such as ReadyFor call it.
GameDiceController* LudoGameController::DieOf(int seat) const {
  auto& seats = GameManager::Instance().playerObjects;
  if (seat < 0 || seat >= static_cast<int>(seats.size()) || !seats[seat]->dice) return nullptr;
  return seats[seat]->dice->GetComponent<GameDiceController>();
}

LudoPawnController* LudoGameController::PawnOf(int seat, int pawn) const {
  auto& seats = GameManager::Instance().playerObjects;
  if (seat < 0 || seat >= static_cast<int>(seats.size()) || pawn < 0 || pawn >= 4) return nullptr;
  engine::GameObject* object = seats[seat]->pawns[pawn];
  return object ? object->GetComponent<LudoPawnController>() : nullptr;
}

// Readies dice[0]; its EnableShot also schedules the automatic roll when isAuto is set.
void LudoGameController::setMyTurn() {
  SixStepsCount = 0;
  GameManager::Instance().diceShot = false;
  if (dice[0])
    if (auto* die = dice[0]->GetComponent<GameDiceController>()) die->EnableShot();
}

void LudoGameController::setOpponentTurn() {
  SixStepsCount = 0;
  GameManager::Instance().diceShot = false;
  if (dice[0])
    if (auto* die = dice[0]->GetComponent<GameDiceController>()) die->DisableShot();
  Unhighlight();
}

void LudoGameController::CheckShot() { throw std::logic_error("CheckShot is not supported by the Ludo board"); }

bool LudoGameController::Stopped() const { return gUIController && gUIController->MatchOver(); }

// Only schedules the roll, 0 to 2 whole seconds ahead. RollDiceWithDelay checks the match and the
// current player again, because both can change during the wait.
void LudoGameController::BotTurn(bool first) {
  if (first) SixStepsCount = 0;
  // The server plays a refereed match's bots: their roll arrives as its event 50.
  if (Stopped() || Refereed()) return;
  After(engine().random().RangeInclusive(0, 2), [this] { RollDiceWithDelay(); });
}

// With a script of three values, the rolls take entries 0, 1, 2 and then 0 again. Without a script
// the value comes from deviceDice, and the roll is still counted.
int LudoGameController::NextBotRoll() {
  const auto& script = GameManager::Instance().botDiceValues;
  // Every device of a room counts the bot rolls of the match alike, so the k-th one is the same
  // value everywhere; the pauses before them may differ, they change when, never what.
  if (!script.empty()) return script[botRolls++ % script.size()];
  ++botRolls;
  return DrawRoll();
}

void LudoGameController::RollDiceWithDelay() {
  auto* current = GameManager::Instance().currentPlayer;
  if (!current || !current->dice || Stopped()) return;
  int value = NextBotRoll();
  if (auto* die = SeatDie(TableSeat())) die->RollDiceBot(value);
}

int LudoGameController::TableSeat() const { return gUIController ? gUIController->GetCurrentPlayerIndex() : 0; }

// Records the open step first, then brings the rules core to the same seat. A turn the core still
// holds in HandOver is closed before the comparison; if the core is then not at this seat's Roll
// phase, SetUpTurn puts it there.
void LudoGameController::TurnBegins(int seat) {
  phaseSeat = seat;
  phase = TurnPhase::Roll;
  SixStepsCount = 0;
  core::Match* rules = Rules();
  if (!rules || rules->Over()) return;
  if (rules->phase() == core::Phase::HandOver) rules->ApplyHandOver(rules->TurnSeat());
  if (rules->TurnSeat() != seat || rules->phase() != core::Phase::Roll) {
    // The table moved the turn where the rules had not (an event this device could not check):
    // the board follows the table, so every device stays on the seat the room plays.
    engine::Log::Info("Board follows the table to seat " + std::to_string(seat));
    rules->SetUpTurn(seat);
  }
}

// The table can move to another seat before TurnBegins updates phaseSeat. Comparing the two makes
// such a stale phase answer -1, so the Awaits queries turn false for it.
int LudoGameController::TurnSeat() const {
  if (phase == TurnPhase::None || Stopped() || phaseSeat != TableSeat()) return -1;
  return phaseSeat;
}

// The test for a negative seat is needed because TurnSeat answers -1 when no turn runs, which a
// seat of -1 would otherwise match.
bool LudoGameController::AwaitsRoll(int seat) const {
  return seat >= 0 && TurnSeat() == seat && phase == TurnPhase::Roll;
}

bool LudoGameController::AwaitsMove(int seat) const {
  return seat >= 0 && TurnSeat() == seat && phase == TurnPhase::Choose;
}

// The hand-over is held back in the phases Rolling and Ending, and accepted whether or not the
// seat has rolled yet.
bool LudoGameController::AwaitsHandOver(int seat) const { return AwaitsRoll(seat) || AwaitsMove(seat); }

bool LudoGameController::ReadyFor(uint8_t code, int seat) const {
  switch (code) {
    case DiceRoll: {
      // The local player's requested roll lands while its die is already rolling.
      const GameDiceController* die = DieOf(seat);
      return AwaitsRoll(seat) || (die && die->AwaitsServerFace() && TurnSeat() == seat);
    }
    case PawnMove:
      return AwaitsMove(seat);
    case ludo::protocol::NextPlayerTurnEvent::kCode:
      return AwaitsHandOver(seat);  // the table's hand-over
    default:
      return true;
  }
}

// Acts only on a step that is open for the local seat; while its die rolls or its turn is ending,
// this does nothing.
void LudoGameController::PlayTimedOutStep() {
  auto& gm = GameManager::Instance();
  const int seat = gm.myPlayerIndex;
  if (AwaitsRoll(seat)) {
    if (auto* die = SeatDie(seat)) die->RollDice();
  } else if (AwaitsMove(seat)) {
    AutoMove();
  }
}

void LudoGameController::AutoMove() {
  LudoPawnController* chosen = Driver(BestPawn());
  if (!chosen) return;
  chosen->MakeMove();
}

// Depends on steps holding the current roll, so it is meaningful only once a value has been
// rolled.
LudoPawnController* LudoGameController::BestPawn() {
  core::Match* rules = Rules();
  if (!rules) return nullptr;
  const int seat = TableSeat();
  const int best = rules->BestPawn(seat, steps);
  return best < 0 ? nullptr : SeatPawns(seat)[best];
}

LudoPawnController* LudoGameController::Driver(LudoPawnController* pawn) {
  core::Match* rules = Rules();
  if (!rules || !pawn) return pawn;
  return SeatPawns(pawn->playerIndex)[rules->DriverOf(pawn->playerIndex, pawn->index)];
}

void LudoGameController::SetAutoPlay(bool on) {
  // The switch is the one way in: a change of its value comes back here through its listener.
  if (autoToggle && autoToggle->isOn() != on) {
    autoToggle->SetIsOn(on);
    // When the listener has called back during SetIsOn, the nested call has set isAuto and played
    // the open step; going on would play it twice.
    if (isAuto == on) return;
  }
  isAuto = on;
  if (!on) return;
  const int seat = GameManager::Instance().myPlayerIndex;
  if (AwaitsRoll(seat)) {
    // A second timer would overwrite the id of the first, which RollDice could then no longer
    // cancel.
    if (auto* die = SeatDie(seat); die && !die->AutoRollPending()) die->ScheduleAutoRoll();
  } else if (AwaitsMove(seat)) {
    AutoMove();
  }
}

void LudoGameController::HighlightPawnsToMove(int /*player*/, int rolled) {
  auto& gm = GameManager::Instance();
  if (Stopped()) return;
  ++stats.rolls;
  botPawns.clear();
  if (gUIController) gUIController->restartTimer();
  steps = rolled;
  core::Match* rules = Rules();
  state::PlayerObject* seat = gm.currentPlayer;
  if (!rules || !seat) return;
  const int seatIndex = TableSeat();
  auto roll = rules->ApplyRoll(seatIndex, rolled);
  if (!roll) {
    engine::Log::Warning("Roll refused: " + roll.refusal().text);
    return;
  }
  SixStepsCount = rules->SixesInRow();
  nextShotPossible = roll->rollsAgain;
  if (roll->forfeited) {
    // The third six in a row is forfeited and the turn ends.
    phase = TurnPhase::Ending;
    sendFinishTurnWithDelay();
    return;
  }
  OfferMoves(roll->movable, roll->locksOpened);
}

void LudoGameController::OfferMoves(const core::Movable& movable, bool locksOpened) {
  state::PlayerObject* seat = GameManager::Instance().currentPlayer;
  core::Match* rules = Rules();
  if (!rules || !seat) return;
  const int seatIndex = TableSeat();
  botPawns.clear();
  for (LudoPawnController* pawn : SeatPawns(seatIndex)) {
    if (pawn && movable.contains(pawn->index)) {
      if (!seat->isBot) pawn->Highlight(true);
      botPawns.push_back(pawn);
    }
  }
  // No choice to make (one pawn, or one joint): it moves at once. An auto-playing device draws
  // among the movable pawns before it looks for a joint, as every device of the table does.
  const int forced = rules->ForcedPawn();
  LudoPawnController* mover = forced >= 0 && movable.contains(forced) ? SeatPawns(seatIndex)[forced] : nullptr;
  auto moveNow = [&] {
    if (seat->isBot) {
      movePawn(mover, false);
    } else {
      mover->MakeMove();
    }
  };
  if (mover && botPawns.size() == 1) return moveNow();
  if (botPawns.empty()) {
    if (locksOpened) LocksOpened();
    if (gUIController) gUIController->PauseTimers();
    phase = TurnPhase::Ending;
    sendFinishTurnWithDelay();
    return;
  }
  if (isAuto && !seat->isBot) {
    Driver(botPawns[static_cast<size_t>(deviceDice.Pick(static_cast<int>(botPawns.size())))])->MakeMove();
    return;
  }
  if (mover) return moveNow();
  if (!seat->isBot) return;  // the local player taps one of the highlighted pawns
  const int choice = rules->BotPawn();
  movePawn(choice < 0 ? nullptr : SeatPawns(seatIndex)[choice], true);
}

// Rebuilds the picture from the core in three passes: first every pawn drops its old joint and is
// placed, then joints are linked, then squares are arranged. Linking or counting earlier would
// work with pawns that are not yet in place.
void LudoGameController::PlacePawnsFromRules() {
  core::Match* rules = Rules();
  if (!rules) return;
  const int seats = std::min(rules->SeatCount(), 4);
  for (int seat = 0; seat < seats; ++seat)
    for (int p = 0; p < core::Match::kPawns; ++p)
      if (LudoPawnController* pawn = SeatPawns(seat)[p]) {
        pawn->pawnInJoint = nullptr;
        pawn->mainInJoint = false;
        pawn->PlaceAt(rules->Position(seat, p));
      }
  for (int seat = 0; seat < seats; ++seat)
    for (int p = 0; p < core::Match::kPawns; ++p) {
      const int partner = rules->JointPartner(seat, p);
      LudoPawnController* pawn = SeatPawns(seat)[p];
      // Only the main pawn makes the link, so a pair is not linked a second time from its other
      // pawn.
      if (pawn && partner >= 0 && partner < core::Match::kPawns && rules->IsJointMain(seat, p))
        if (LudoPawnController* other = SeatPawns(seat)[partner]) pawn->ShowJointWith(other);
    }
  // Each square's pawn count is final only now. Pawns in a base are skipped because their -1 is no
  // index into path.
  for (int seat = 0; seat < seats; ++seat)
    for (LudoPawnController* pawn : SeatPawns(seat))
      if (pawn && pawn->currentPosition >= 0 && !pawn->pawnInJoint)
        pawn->RepositionPawns(static_cast<int>(pawn->path[pawn->currentPosition]->pawns.size()), pawn->currentPosition);
  ShowLocks();
}

// Continues a turn from the phase the core is in, without entering anything in the core itself. It
// does nothing if the match is over or the core has another seat's turn.
void LudoGameController::ResumeTurn(int seat) {
  core::Match* rules = Rules();
  if (!rules || rules->Over() || rules->TurnSeat() != seat) return;
  auto& gm = GameManager::Instance();
  const bool local = seat == gm.myPlayerIndex;
  phaseSeat = seat;
  SixStepsCount = rules->SixesInRow();
  switch (rules->phase()) {
    case core::Phase::Roll:
      phase = TurnPhase::Roll;
      if (local) {
        setMyTurn();
      } else if (seat < static_cast<int>(gm.playerObjects.size()) && gm.playerObjects[seat]->isBot) {
        BotTurn(true);
      }
      return;
    case core::Phase::Choose:
      phase = TurnPhase::Choose;
      steps = rules->RollValue();
      if (auto* die = SeatDie(seat)) die->ShowFace(steps);
      // MovableNow answers for the roll the core has already taken; going through
      // HighlightPawnsToMove would enter that roll a second time.
      if (local) OfferMoves(rules->MovableNow(), false);
      return;
    case core::Phase::Finish:
      phase = TurnPhase::Ending;
      if (local && gUIController) gUIController->FinishedGame();
      return;
    case core::Phase::HandOver:
      // The local seat hands on itself; another seat's hand-over is awaited as after its move.
      phase = local ? TurnPhase::Ending : TurnPhase::Roll;
      if (local) sendFinishTurnWithDelay();
      return;
    default:
      return;
  }
}

// Enters a remote seat's roll but offers no pawns: the move follows as its own event, which
// AwaitsMove lets through because the die has already set the phase to Choose.
void LudoGameController::RemoteRollShown(int rolled) {
  if (Stopped()) return;
  core::Match* rules = Rules();
  if (!rules) return;
  // The rules follow a remote seat's roll as they do a local one: the sixes, the movable pawns,
  // and the home locks, which open at the same roll on every device.
  auto roll = rules->ApplyRoll(TableSeat(), rolled);
  if (!roll) {
    engine::Log::Info("Roll refused: " + roll.refusal().text);
    return;
  }
  SixStepsCount = rules->SixesInRow();
  if (roll->locksOpened) LocksOpened();
}

void LudoGameController::LocksOpened() {
  engine::Log::Info("Home locks opened: no pawn can move");
  ShowLocks();
}

void LudoGameController::Unhighlight() {
  // Only pawns that Highlight turned on can show a ring or take a tap: they are listed as they
  // are highlighted, so this visits them rather than every pawn of the board.
  for (auto* pawn : highlighted)
    if (pawn->Highlighted()) pawn->Highlight(false);
  highlighted.clear();
}

// Starts a move through MakeMovePC, at once or after 1 or 2 whole seconds. A null pawn is allowed
// and means no move.
void LudoGameController::movePawn(LudoPawnController* pawn, bool delay) {
  if (!pawn) return;
  if (!delay) {
    pawn->MakeMovePC();
    return;
  }
  After(engine().random().RangeInclusive(1, 2), [pawn] { pawn->MakeMovePC(); });
}

// The callers in this class set the phase to Ending first, so during this second no roll, move or
// hand-over counts as ready.
void LudoGameController::sendFinishTurnWithDelay() {
  After(1.0, [this] {
    if (gUIController) gUIController->SendFinishTurn(false);
  });
}

// Flips auto-play in either direction, whatever its current state.
void LudoGameController::IsAutoDisabled() { SetAutoPlay(!isAuto); }

bool LudoGameController::SendsEvents() const {
  auto* realtime = GameManager::Instance().realtime;
  return realtime && realtime->InRoom();
}

// Does nothing outside a room, so callers need no check of their own for an offline match.
void LudoGameController::SendEvent(uint8_t code, const services::EventContent& content) {
  if (SendsEvents()) GameManager::Instance().realtime->RaiseEvent(code, content, true);
}

// Only a roll still waiting for the server's face has to be undone; other refusals are just
// logged.
void LudoGameController::EventRefused(const std::string& message) {
  engine::Log::Info("Event refused: " + message);
  const int seat = GameManager::Instance().myPlayerIndex;
  if (GameDiceController* die = DieOf(seat); die && die->AwaitsServerFace()) die->RequestRefused();
}

bool LudoGameController::Refereed() const {
  auto* realtime = GameManager::Instance().realtime;
  return realtime && realtime->Refereed();
}

// The seat number comes from the message, so it is range-checked before it indexes playerObjects.
// The event then counts only if the realtime service says the sender speaks for that seat's
// player.
bool LudoGameController::SentBySeat(int seat, int senderid) const {
  auto& gm = GameManager::Instance();
  if (seat < 0 || seat >= static_cast<int>(gm.playerObjects.size()) || !gm.realtime) return false;
  return gm.realtime->SpeaksFor(senderid, gm.playerObjects[seat]->id);
}

// Content that does not parse, roll or move values outside 1..6 and senders who do not speak for
// the named seat are dropped silently, before any state changes.
void LudoGameController::OnEvent(uint8_t eventcode, const services::EventContent& content, int senderid) {
  using namespace ludo::protocol;
  if (eventcode == DiceRoll) {
    auto roll = DiceRollEvent::Parse(content);
    if (!roll || roll->value < 1 || roll->value > 6 || !SentBySeat(roll->seat, senderid)) return;
    GameDiceController* die = DieOf(roll->seat);
    if (!die) return;
    steps = roll->value;
    // This die is already rolling, so it only needs its face; RollDiceStart would begin the roll
    // again.
    if (die->AwaitsServerFace()) {
      die->LandOn(roll->value);  // the answer to this device's own request
      return;
    }
    // The clock runs again when the die shows its face, through restartTimer in SetDiceValue.
    if (gUIController) gUIController->PauseTimers();
    die->RollDiceStart(roll->value);
  } else if (eventcode == PawnMove) {
    auto move = PawnMoveEvent::Parse(content);
    if (!move || move->value < 1 || move->value > 6 || !SentBySeat(move->seat, senderid)) return;
    LudoPawnController* pawn = PawnOf(move->seat, move->pawn);
    if (!pawn) return;
    steps = move->value;
    pawn->MakeMovePC();
  } else if (eventcode == PawnRemove) {
    auto remove = PawnRemoveEvent::Parse(content);
    if (!remove || !SentBySeat(remove->seat, senderid)) return;
    core::Match* rules = Rules();
    LudoPawnController* pawn = PawnOf(remove->seat, remove->pawn);
    if (!rules || !pawn) return;
    // The core is asked first: if it refuses, the pawn stays where it is and the picture keeps
    // matching the rules.
    auto removed = rules->ApplyRemove(remove->seat, remove->pawn);
    if (!removed) {
      engine::Log::Info("Pawn remove refused: " + removed.refusal().text);
      return;
    }
    pawn->GoToInitPosition(false);
  }
}

}  // namespace rules
