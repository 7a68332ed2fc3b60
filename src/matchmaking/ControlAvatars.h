#pragma once
#include <array>
#include <string>

#include "engine/Component.h"
#include "state/MyGameType.h"

namespace engine {
class Button;
class Image;
class Text;
class GameObject;
}  // namespace engine

namespace matchmaking {

class RoomHost;
class TwoSeatPresentation;

/// The match-up screen: the player's own avatar, up to three opponent seats that fill as players or
/// bots join and empty as they leave, the private room's code, and the cancel controls. The master
/// client starts the match when the last seat fills and re-arms the bot countdown after every
/// joined seat while seats are still empty.
class ControlAvatars : public engine::Component {
 public:
  /// The screen of the loaded menu, or nullptr.
  static ControlAvatars* Current();

  void Awake() override;
  void OnDestroy() override;

  /// Prepares the screen for a new room and shows it.
  void reset();
  /// Shows the cancel button of a private room.
  void setCancelButton();
  /// Records and shows the private room's code.
  void updateRoomID(const std::string& id);
  /// A seat was filled (an opponent's profile or a bot is ready).
  void PlayerJoined(int index, const std::string& id);
  /// A seat was vacated.
  void PlayerDisconnected(int index);
  /// Shows the join-failed window.
  void ShowJoinFailed(const std::string& error);
  /// The private room's start button: closes the room and starts the board 3 seconds later.
  void StartGamePrivate();
  /// Shares the room code through the platform's share sheet.
  void ShareCode();
  /// The back control while waiting: leave the room.
  void CancelWaitingForPlayer();
  /// The cancel button: gives up 3 seconds later unless someone joined meanwhile.
  void cancelMatching();
  void cancelGameInvoke();
  /// Makes the private start button usable or not.
  void SetPrivateStartUsable(bool usable);
  /// Hides the screen.
  void Hide();

  /// The cancel of a private room: leaves the room at once (a private room has no grace time:
  /// the friends in it are the reason to leave, not a reason to stay).
  void CancelPrivateRoom();

  /// The text a share sends for `code`.
  static std::string ShareText(const std::string& code);
  /// The screen's title: a private room is no search.
  static std::string TitleFor(state::MyGameType type);
  static constexpr const char* kCancelTooLate = "Too late to cancel: the table is full and the match starts";
  /// The stake line: what every seat pays ("Stake: 5 coins each"), said for a friend's room too,
  /// whose stake the joiner learns from the room ("A friend's room: stake 5 coins each").
  static std::string StakeLineFor(state::MyGameType type, bool joinedByCode, int stake);
  /// What an empty seat says: a random table searches, a private room waits for a friend.
  static std::string EmptySeatText(state::MyGameType type);
  /// Shows the stake line for the current table (again once a joined room told its stake).
  void ShowStake();
  /// What the private room's start says while it cannot start yet (empty once it can), for the
  /// room's creator (who starts it) or a player who joined by code (who waits).
  static std::string StartHintFor(bool createsRoom, bool startUsable);

  RoomHost* host = nullptr;
  std::array<engine::GameObject*, 3> OppoAvatar{};
  std::array<engine::Image*, 3> OppoAvatarImage{};
  std::array<engine::Text*, 3> OppoName{};
  std::array<engine::GameObject*, 3> InviteToJoinButtons{};
  std::array<engine::GameObject*, 3> OppoProgressBar{};
  /// The words under each empty seat.
  std::array<engine::Text*, 3> emptySeatText{};
  std::array<engine::GameObject*, 3> seatRoot{};
  engine::GameObject* CancelButton = nullptr;
  engine::Button* startButtonPrivate = nullptr;
  engine::GameObject* RoomIDObject = nullptr;
  engine::Text* RoomIDText = nullptr;
  engine::Text* stakeText = nullptr;
  engine::Text* titleText = nullptr;
  /// Under the private start: why it cannot start yet.
  engine::Text* startHint = nullptr;
  engine::Text* statusText = nullptr;
  engine::GameObject* FailedToJoinRoomWindow = nullptr;
  engine::GameObject* cancelGameButton = nullptr;
  engine::GameObject* backButton = nullptr;
  engine::GameObject* matchPlayersCanvas = nullptr;
  engine::Image* myAvatarImage = nullptr;
  /// Horizontal distance between the opponent seats of a four-seat table.
  float seatSpacing = 210;
  bool GameSceneLoaded = false;
  /// Runs the two-seat show (`presentation`) at tables of two. Off unless the build or the
  /// player's setting "TwoSeatShow" turns it on; the setting, when stored, wins and is read each
  /// time the screen opens (see docs/ONLINE.md).
  bool foundPlayer = false;
  TwoSeatPresentation* presentation = nullptr;

 private:
  bool CreatesPrivateRoom() const;
  bool Presents() const;
  void UpdateStatus();
  void UpdateStartHint();
};

}  // namespace matchmaking
