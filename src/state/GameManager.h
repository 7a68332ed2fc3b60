#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "accounts/MyPlayerData.h"
#include "state/MatchResume.h"
#include "engine/DeviceContext.h"
#include "state/MyGameMode.h"
#include "state/MyGameType.h"
#include "state/PlayerObject.h"

namespace services {
class RealtimeClient;
class InterstitialAds;
class FriendsBackend;
}  // namespace services

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace accounts {
class PlayFabManager;
class FacebookManager;
}  // namespace accounts

namespace social {
class PhotonChatListener;
}  // namespace social

namespace economy {
class AdsController;
}  // namespace economy

namespace matchmaking {
class ControlAvatars;
class ConnectionLostController;
}  // namespace matchmaking

namespace rules {
class IMiniGame;
class ITableController;
}  // namespace rules

namespace state {

/// The shared state object of one device: created on first use, kept as long as the device's
/// context (the process's, unless the device's engine has one of its own). Screens read and write
/// its fields and register themselves (and the services) here for others to call.
class GameManager {
 public:
  /// The instance of the device whose work runs now (engine::DeviceContext::Current()), created
  /// with the defaults on first use. Inline: every turn asks for it many times.
  static GameManager& Instance() { return engine::DeviceContext::Current().OwnFirst<GameManager>(); }
  GameManager();
  /// Clears the per-match fields before returning to the menu or changing account.
  void resetAllData();

  // --- match rules ---
  std::vector<std::shared_ptr<PlayerObject>> playerObjects;
  PlayerObject* currentPlayer = nullptr;
  int myPlayerIndex = 0;
  /// The running board (turns, the turn phase, auto-play), registered by the board scene.
  rules::IMiniGame* miniGame = nullptr;
  /// The running table (places, the results window and its leave action), registered likewise.
  rules::ITableController* table = nullptr;
  /// Set when this device takes its kept seat back: the board scene rebuilds the running match
  /// from it instead of starting one (cleared by the board once used, and with the match data).
  std::optional<MatchResume> resume;
  /// Seats (player index) whose player's connection dropped and whose seat the server keeps.
  std::set<int> awaySeats;
  /// This device's own link is lost and a new connection is taking the seat back: the board shows
  /// "Connection lost, reconnecting..." until it is back.
  bool linkInterrupted = false;
  /// Set when the server took the local seat out of a match (for not playing); the menu shows it
  /// once and clears it.
  std::string seatLostNotice;
  bool isMyTurn = false;
  bool diceShot = false;
  bool needToKillOpponentToEnterHome = false;
  MyGameMode mode = MyGameMode::Classic;
  MyGameType type = MyGameType::TwoPlayer;

  // --- table, matchmaking, results ---
  /// "Play again" on the results window: the table to look for again once the menu is back.
  struct PlayAgain {
    bool wanted = false;
    /// From the table choice against bots (a practice match, or the server's table of bots).
    bool offline = false;
    MyGameType type = MyGameType::TwoPlayer;
    MyGameMode mode = MyGameMode::Classic;
    int stake = 0;
    int seats = 2;
  };
  PlayAgain playAgain;
  /// A line the menu shows once when it opens next (why a search ended), then clears.
  std::string menuNotice;
  int requiredPlayers = 4;
  int currentPlayersCount = 0;
  int readyPlayersCount = 1;
  std::vector<int> botDiceValues;
  /// The match is at the server's table of one player and bots (a room of its own, refereed and
  /// staked as any online table); "play again" asks for such a table again.
  bool againstBots = false;
  std::vector<float> botDelays;
  /// A refereed match's dice: the folder its record goes to, and the verdict once the server
  /// revealed its seed ("" until then).
  std::string matchRecordDir;
  std::string diceVerdict;
  /// Why the server did not seat this device at the table it joined (its wallet could not hold
  /// the stake, or too few could): the menu shows it once, in its not-enough-coins dialog.
  std::string tableRefusal;
  bool diceVerified = false;
  /// A refereed match's prizes as the server took them: Pending from the seats until the server
  /// says (matchSettled), then Paid with this device's `prizeCoins`, or Refused (stakes back).
  enum class Prize { Shown, Pending, Paid, Refused };
  Prize prize = Prize::Shown;  ///< Shown: the table's own figures (offline, no referee)
  long long prizeCoins = 0;
  /// The last notice of the server for the player ("This server is restarting..."), "" for none.
  std::string serverNotice;
  int firstPlayerInGame = 0;
  float playerTime = 20.0f;
  bool stopTimer = false;
  bool offlineMode = false;
  bool roomOwner = false;
  bool gameSceneStarted = false;
  std::string GameScene = "GameScene";
  int payoutCoins = 15000000;
  int tableNumber = 0;
  std::vector<std::string> opponentsIDs{"", "", ""};
  std::vector<std::string> opponentsNames{"", "", ""};
  std::vector<std::string> opponentsAvatars{"", "", ""};
  std::string privateRoomID;
  bool inviteFriendActivated = false;
  std::string challengedFriendID;
  bool wasFault = false;
  bool JoinedByID = false;
  bool opponentDisconnected = false;
  int cueIndex = 0;
  int cueTime = 0;
  /// The single opponent's picture and name of the two-seat match-up show. Nothing fills them in
  /// this game (the picture is emptied when a room is entered); the show falls back to the seat's
  /// profile.
  std::string avatarOpponent;
  std::string nameOpponent;

  // --- profile ---
  std::shared_ptr<accounts::MyPlayerData> myPlayerData;
  std::string nameMy;
  /// Sprite key of the local player's avatar.
  std::string avatarMy;
  std::string avatarMyUrl;
  std::string facebookAvatar;
  std::string facebookIDMy;
  /// The social e-mail address (the web backend's sign-in after a social sign-in).
  std::string emailID;
  /// The current social login links the signed-in account instead of signing in.
  bool LinkFbAccount = false;
  /// The menu's link button, own avatar and own name while the menu is shown.
  engine::GameObject* FacebookLinkButton = nullptr;
  engine::Image* myAvatarGameObject = nullptr;
  engine::Text* myNameGameObject = nullptr;
  /// The local player's backend id (the realtime nickname).
  std::string myPlayFabId;
  std::string invitationID;
  /// The menu's invitation dialog while the menu is shown (invitations are dropped otherwise).
  social::PhotonChatListener* invitationDialog = nullptr;

  // --- live components of the menu and sign-in screens (each registers itself while it lives) ---
  /// True once the social start-up sequence has run in this process.
  bool logged = false;
  accounts::PlayFabManager* playfabManager = nullptr;
  accounts::FacebookManager* facebookManager = nullptr;
  matchmaking::ControlAvatars* controlAvatars = nullptr;
  matchmaking::ConnectionLostController* connectionLost = nullptr;
  /// The ad mediation front (one per run, while it lives).
  economy::AdsController* adsController = nullptr;

  // --- services (registered by whoever owns them; tests put doubles here) ---
  services::ProfileBackend* profileBackend = nullptr;
  /// The friends list of the signed-in account (nullptr offline and before sign-in).
  services::FriendsBackend* friends = nullptr;
  /// The ids registered with the chat service for their status, and every status reported this
  /// run: [id, status as a decimal], one pair an id, in the order first reported.
  std::vector<std::string> friendsIDForStatus;
  std::vector<std::pair<std::string, std::string>> friendsStatuses;
  services::RealtimeClient* realtime = nullptr;
  services::InterstitialAds* ads = nullptr;
};

}  // namespace state
