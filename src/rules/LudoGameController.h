#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/DiceStream.h"
#include "core/Match.h"
#include "engine/Component.h"
#include "protocol/events/MatchEvents.h"
#include "rules/IMiniGame.h"
#include "rules/MatchStats.h"
#include "rules/TurnPhase.h"
#include "services/RealtimeClient.h"

namespace engine {
class GameObject;
class Toggle;
}  // namespace engine

namespace rules {

class GameDiceController;
class ITableController;
class LudoPawnController;

/// The board side of a turn: lets the seat roll, applies the rule of sixes, offers the movable
/// pawns, moves a single candidate at once, chooses for bots and auto-play, and asks the table to
/// hand the turn on. It also applies other players' roll and move events.
class LudoGameController : public engine::Component, public IMiniGame {
 public:
  /// The object that carries this controller; pawns and dice find it by this name.
  static constexpr const char* kObjectName = "GameSpecific";
  /// Board event codes.
  enum EnumGame : uint8_t {
    DiceRoll = ludo::protocol::DiceRollEvent::kCode,
    PawnMove = ludo::protocol::PawnMoveEvent::kCode,
    PawnRemove = ludo::protocol::PawnRemoveEvent::kCode,
  };

  /// Registers as the game state's board, subscribes to the room's events, finds the table.
  void Start() override;
  /// Unsubscribes and unregisters.
  void OnDestroy() override;

  void setMyTurn() override;
  void setOpponentTurn() override;
  void CheckShot() override;
  void BotTurn(bool first) override;
  void TurnBegins(int seat) override;
  void PlayTimedOutStep() override;
  int TurnSeat() const override;
  bool AwaitsRoll(int seat) const override;
  bool AwaitsMove(int seat) const override;
  bool AwaitsHandOver(int seat) const override;
  bool ReadyFor(uint8_t code, int seat) const override;
  void EventRefused(const std::string& message) override;
  core::Match* Rules() override;

  /// Asks the rules to move the pawn with the roll `value` (as rolled). The result, kept until the
  /// move's arrival, tells the pawns what to animate; null (and nothing moves) when refused.
  const core::MoveResult* ApplyMove(LudoPawnController* pawn, int value);
  /// The result of the move whose pawns are walking, or null.
  const core::MoveResult* PendingMove() const { return pendingMove ? &*pendingMove : nullptr; }
  /// The walking move has arrived and shown its result.
  void ClearPendingMove() { pendingMove.reset(); }
  /// Copies the rules' home locks and pawns home into the seats and hides the opened locks.
  void ShowLocks();
  /// A roll drawn on this device: the offline die, and bots without a script.
  int DrawRoll();

  /// The phase of the running turn on this device (see TurnPhase).
  TurnPhase Phase() const { return phase; }
  /// Moves the running turn to `next` (the die, the pawns and this controller report their steps).
  void SetPhase(TurnPhase next) { phase = next; }
  void SetAutoPlay(bool on) override;
  /// The rolled value a bot takes next: the room's bot-move script (`GameManager.botDiceValues`,
  /// entry k mod its size for the k-th bot roll of the match) or, without a script, a draw of 1..6.
  int NextBotRoll();
  /// The pawn a timed-out player moves: the rules' best score for the roll, ties to the earlier
  /// pawn. Draws nothing from the random generator.
  LudoPawnController* BestPawn();
  /// Bot rolls taken so far in this match.
  uint64_t botRollsMade() const { return botRolls; }

  /// A roll has been shown: rule of sixes, then offer, move or hand on (`player` is ignored).
  void HighlightPawnsToMove(int player, int steps);
  /// The board rebuilt from the rules (a device back at its kept seat): every pawn straight on its
  /// square, joints and the home locks as the rules have them. Nothing walks.
  void PlacePawnsFromRules();
  /// Picks up the rules' running turn of `seat` where it stands (its roll drawn or not, its finish
  /// or hand-over due) without applying anything again: the local seat may act at once.
  void ResumeTurn(int seat);
  /// A remote seat's roll has been shown here: the rules take it as the roller's device does, so
  /// the sixes and the home locks are the same on every device.
  void RemoteRollShown(int rolled);
  /// Removes every highlight on the board.
  void Unhighlight();
  /// Replays a move now, or after 1 or 2 whole seconds when `delay` (a bot's chosen move).
  void movePawn(LudoPawnController* pawn, bool delay);
  /// A bot's roll: draws 1..6 and lets the current seat's die roll it.
  void RollDiceWithDelay();
  /// Hands the turn on one second from now.
  void sendFinishTurnWithDelay();
  /// Flips auto-play (the auto-play switch).
  void IsAutoDisabled();
  /// Realtime events of the board (50, 51, 52); anything else is the table's.
  void OnEvent(uint8_t eventcode, const services::EventContent& content, int senderid);
  /// The server referees this online match: it draws every roll and plays the bots.
  bool Refereed() const;
  /// Whether board events reach anybody (the client is in a room); outside one the texts of the
  /// events need not even be built.
  bool SendsEvents() const;
  /// Raises a board event to the other players of the room (nothing happens outside a room).
  void SendEvent(uint8_t code, const services::EventContent& content);

  /// The pawns of the seat with that player index, in its pawn array's order (looked up once).
  const std::array<LudoPawnController*, 4>& SeatPawns(int seat);
  /// The die of the seat with that player index (looked up once).
  GameDiceController* SeatDie(int seat);

  std::array<engine::GameObject*, 4> dice{};
  engine::GameObject* GameGui = nullptr;
  ITableController* gUIController = nullptr;
  std::array<LudoPawnController*, 4> Pawns1{};
  std::array<LudoPawnController*, 4> Pawns2{};
  std::array<LudoPawnController*, 4> Pawns3{};
  std::array<LudoPawnController*, 4> Pawns4{};
  bool isAuto = false;
  engine::Toggle* autoToggle = nullptr;
  int steps = 0;
  bool nextShotPossible = false;
  int SixStepsCount = 0;
  std::vector<LudoPawnController*> botPawns;
  /// The pawns highlighted since the last Unhighlight (each once), which it turns off.
  std::vector<LudoPawnController*> highlighted;
  MatchStats stats;
  /// Seed of this device's dice (0: drawn from the engine's generator when the board starts).
  uint64_t diceSeed = 0;

 private:
  GameDiceController* DieOf(int seat) const;
  LudoPawnController* PawnOf(int seat, int pawn) const;
  bool SentBySeat(int seat, int senderid) const;
  /// The match is over: a late timer of the last turn must not start another one.
  bool Stopped() const;
  int eventHandle = 0;
  int TableSeat() const;
  void AutoMove();
  /// After the current seat's roll: offer the movable pawns, move the only one, choose for a bot or
  /// auto-play, or (none) hand the turn on.
  void OfferMoves(const core::Movable& movable, bool locksOpened);
  /// The pawn of the rules' choice to drive `pawn`'s move (the non-main pawn of a joint).
  LudoPawnController* Driver(LudoPawnController* pawn);
  TurnPhase phase = TurnPhase::None;
  int phaseSeat = -1;
  uint64_t botRolls = 0;
  void CacheSeats();
  /// The stalled board opened every home lock: the lock pictures go.
  void LocksOpened();
  std::optional<core::Match> rulesCore;
  std::optional<core::MoveResult> pendingMove;
  core::DiceStream deviceDice;
  bool seatsCached = false;
  std::array<std::array<LudoPawnController*, 4>, 4> seatPawns{};
  std::array<GameDiceController*, 4> seatDice{};
};

}  // namespace rules
