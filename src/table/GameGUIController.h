#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "protocol/events/MatchEvents.h"
#include "rules/ITableController.h"
#include "services/RealtimeClient.h"
#include "state/PlayerObject.h"

namespace engine {
class Text;
class GameObject;
}  // namespace engine
namespace social {
class ChatWindowController;
}
namespace rules {
class GameDiceController;
}
namespace core {
class Match;
}

namespace table {

class PlayerAvatarController;
class UpdatePlayerTimer;

/// The four pawns of one screen slot.
struct MultiDimensionalGameObject {
  std::array<engine::GameObject*, 4> objectsArray{};
};

/// The board scene's table, one per match: charges the stake, builds the seats in the turn order
/// every device computes alike, places them on the screen slots (the local player at slot 0), fixes
/// the prizes, waits for every device, then gives turns, runs the turn clocks, hands turns on,
/// records places and prizes, reacts to departures and opens the results window.
class GameGUIController : public engine::Component, public rules::ITableController {
 public:
  /// Match event codes the table sends or acts on.
  enum EnumPhoton : uint8_t {
    BeginPrivateGame = ludo::protocol::BeginPrivateGameEvent::kCode,
    NextPlayerTurn = ludo::protocol::NextPlayerTurnEvent::kCode,
    StartWithBots = ludo::protocol::StartWithBotsEvent::kCode,
    StartGame = ludo::protocol::StartGameEvent::kCode,
    SendChatMessage = ludo::protocol::ChatMessageEvent::kCode,
    SendChatEmojiMessage = ludo::protocol::ChatEmojiEvent::kCode,
    AddFriend = ludo::protocol::AddFriendEvent::kCode,
    FinishedGameEvent = ludo::protocol::FinishedGameEvent::kCode,
    ReadyToPlay = ludo::protocol::ReadyToPlayEvent::kCode,
  };

  /// Set-up of the match (stake, seats, order, placement, prizes, mode rules, readiness).
  void Start() override;
  /// Unsubscribes from the room and forgets the seats of this scene.
  void OnDestroy() override;

  // --- turns ---
  /// Moves `currentPlayerIndex` to the seat the rules hand the turn to after `current`: the core
  /// hands the turn on when `current`'s turn is over there, else names the next seat still playing.
  void setCurrentPlayerIndex(int current);
  /// Gives the turn to the seat at `currentPlayerIndex`.
  void SetTurn();
  void SetMyTurn();
  void SetOpponentTurn();
  void BotTurn();
  /// Shows the current seat's clock, hides the others.
  void StartTimer();
  /// Hides every clock.
  void StopTimers();
  /// Hands a bot's finished turn on.
  void BotDelay();

  // rules::ITableController
  void SendFinishTurn(bool isTimerOver) override;
  void FinishedGame() override;
  void restartTimer() override;
  void PauseTimers() override;
  int GetCurrentPlayerIndex() const override { return currentPlayerIndex; }
  bool MatchOver() const override { return FinishWindowActive; }
  std::vector<std::string> PlaceIds() const override;
  void LeaveResults() override { LeaveGame(true); }
  std::vector<int> SeatQuarters() const override;
  void ShowAwaySeats() override;
  void ShowConnectionNotice() override;

  // --- finishing and leaving ---
  /// Records a place for the seat with that id (`me`: the local player).
  void SetFinishGame(const std::string& id, bool me);
  /// A player left the room.
  void OnPlayerLeftRoom(const services::RoomPlayer& player);
  /// Marks seat i as gone.
  void setPlayerDisconnected(int i);
  /// Ends the match when too few seats play on.
  void CheckPlayersIfShouldFinishGame();
  bool CheckIfOtherPlayerIsBot();
  void AddBotToListOfWinners();
  void StopAndFinishGame();
  void ShowGameFinishWindow();
  /// Leaves the match (from the results window with `finishWindow`).
  void LeaveGame(bool finishWindow);

  // --- events and small controls ---
  void OnEvent(uint8_t eventcode, const services::EventContent& content, int senderid);
  /// A phrase (175) or emoji `number` (176) from `sender`: shown in that seat's bubble.
  void ShowChat(bool emoji, const std::string& message, int number, const std::string& sender);
  /// Player index of the seat with that id, or -1.
  int GetPlayerPosition(const std::string& id) const;
  /// An avatar was tapped: opens the information window of an active seat.
  void ButtonClick(const std::string& id);
  /// The information window's add-friend button.
  void AddFriendButtonClick();
  void ShowHideChatWindow();
  /// Builds the information window on first use (see buildInfoWindow).
  void EnsureInfoWindow();
  /// Builds the information window and its add-friend confirmation; set by the board scene, run
  /// once on the first avatar tap.
  std::function<void()> buildInfoWindow;
  /// Builds the friend-request dialog (`invitiationDialog`) when the first request arrives.
  std::function<void()> buildFriendRequestDialog;
  void ShareScreenShot();
  void TIPButton();

  PlayerAvatarController* PanelOf(const state::PlayerObject& seat) const;
  UpdatePlayerTimer* ClockOf(const state::PlayerObject& seat) const;

  // Screen objects (by screen slot where an array has four entries).
  engine::GameObject* TIPButtonObject = nullptr;
  /// "Connection lost, reconnecting..." over the board (GameManager.linkInterrupted).
  engine::GameObject* connectionNotice = nullptr;
  /// A short notice over the board about a seat ("Guest123456 was removed for not playing").
  engine::GameObject* seatNotice = nullptr;
  engine::Text* seatNoticeText = nullptr;
  /// Shows the seat notice for a few seconds.
  void ShowSeatNotice(const std::string& text);
  engine::GameObject* TIPObject = nullptr;
  engine::GameObject* firstPrizeObject = nullptr;
  engine::GameObject* SecondPrizeObject = nullptr;
  engine::GameObject* firstPrizeText = nullptr;
  engine::GameObject* secondPrizeText = nullptr;
  std::string WinSound = "win";
  std::string myTurnSource = "your_turn";
  std::string oppoTurnSource = "opponent_turn";
  bool AllPlayersReady = false;
  std::array<MultiDimensionalGameObject, 4> PlayersPawns{};
  std::array<engine::GameObject*, 4> PlayersDices{};
  std::array<engine::GameObject*, 4> HomeLockObjects{};
  engine::GameObject* ludoBoard = nullptr;
  engine::GameObject* GameFinishWindow = nullptr;
  engine::GameObject* ScreenShotController = nullptr;
  engine::GameObject* invitiationDialog = nullptr;
  engine::GameObject* addedFriendWindow = nullptr;
  engine::GameObject* PlayerInfoWindow = nullptr;
  engine::GameObject* ChatWindow = nullptr;
  /// The chat window's controller (opens and closes the window, and sends).
  social::ChatWindowController* chat = nullptr;
  engine::GameObject* ChatButton = nullptr;
  bool SecondPlayerOnDiagonal = true;
  std::vector<std::string> PlayersIDs;
  std::array<engine::GameObject*, 4> Players{};
  std::array<engine::GameObject*, 4> PlayersTimers{};
  std::array<engine::GameObject*, 4> PlayersChatBubbles{};
  std::array<engine::GameObject*, 4> PlayersChatBubblesText{};
  std::array<engine::GameObject*, 4> PlayersChatBubblesImage{};
  std::vector<engine::GameObject*> ActivePlayers;
  std::array<engine::GameObject*, 4> PlayersAvatarsButton{};
  std::vector<std::string> avatars;
  std::vector<std::string> names;
  std::vector<std::shared_ptr<state::PlayerObject>> playerObjects;
  int myIndex = 0;
  std::string myId;
  int currentPlayerIndex = 0;
  int ActivePlayersInRoom = 0;
  std::vector<std::string> emojiSprites;
  std::string CurrentPlayerID;
  std::vector<std::shared_ptr<state::PlayerObject>> playersFinished;
  bool iFinished = false;
  bool FinishWindowActive = false;
  int firstPlacePrize = 0;
  int secondPlacePrize = 0;
  int requiredToStart = 0;
  /// Whether the board picture was drawn as turned this match (see docs/OFFLINE.md).
  bool boardTurned = false;

  /// The screen slots used by `seats` seats, in seat order from the local player (whose player
  /// index is `myIndex`). Every device of a room must see the same seat order around the board,
  /// since each seat's path starts at its slot's start square: with three seats, the seat before
  /// the local one in turn order sits at slot 3 rather than slot 2.
  static std::vector<int> ScreenSlots(int seats, bool secondPlayerOnDiagonal, int myIndex = 0);
  /// First and second prize for the number of seats at the start and the stake.
  static std::pair<int, int> Prizes(int seats, int stake);
  /// Sorts seats by id as every device does (bubble sort by character code).
  static void SortByIds(std::vector<std::shared_ptr<state::PlayerObject>>& seats);

 private:
  void BuildSeats();
  void WireSeats(const std::vector<int>& slots);
  void ShowPrizes();
  void CountReadiness();
  void WaitForPlayers();
  /// A device back at its kept seat: the match of `GameManager.resume` is replayed onto the rules,
  /// the board is put as they have it, and the running turn is picked up (docs/REJOIN.md).
  void ResumeMatch();
  void PayPlace(int place);
  /// A remote player's finish (178): applied at once on its turn; off its turn only once it is the
  /// last seat still playing here too (see docs/ARCHITECTURE.md, keeping devices in step).
  void ReceiveFinish(const std::string& id);
  bool FinishApplies(int seat) const;
  /// The rules core of the match (the board's), or null before the board exists.
  core::Match* Rules() const;
  /// Copies the core's places into `playersFinished`, first place first.
  void TakePlacesFromRules(const core::Match& rules);
  void ApplyHeldFinishes();
  std::vector<std::string> heldFinishes;
  bool IsLocal(const std::string& id) const { return id == myId; }
  int eventHandle = 0;
  int leaveHandle = 0;
  // Looked up once when the seats are wired (by player index), not on every turn.
  std::array<PlayerAvatarController*, 4> panels{};
  std::array<UpdatePlayerTimer*, 4> clocks{};
  std::array<rules::GameDiceController*, 4> seatDice{};
};

}  // namespace table
