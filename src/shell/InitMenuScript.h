#pragma once
#include <string>

#include "engine/Component.h"
#include "state/MyGameType.h"

namespace engine {
class GameObject;
class InputField;
class Image;
class Text;
}  // namespace engine

namespace economy {
class GameConfigrationController;
class VideoRewardController;
}  // namespace economy

namespace ludo::protocol::realtime {
struct RoomLookup;
}

namespace shell {

/// The main menu's controller: shows the player's name, avatar and coins, opens the table choice
/// for two-seat, four-seat, private and offline play, and signs out.
class InitMenuScript : public engine::Component {
 public:
  static InitMenuScript* Current();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// 0: two seats, 1: four seats, 2: private room (not for guests); opens the configuration screen.
  void ShowGameConfiguration(int index);
  void showSelectTableScene(bool challengeFriend);
  void playOffline();
  /// The friends button: opens the friends screen with the list fetched anew.
  void showFacebookFriends();
  /// Opens the coin redemption screen; guests get no reaction.
  /// Opens the redemption screen; a guest is told instead that redeeming needs an account.
  void OnClickRedeem();
  static constexpr const char* kRedeemNeedsAccount =
      "Redeeming coins needs an account: link this guest with \"Link account\", or sign out and create one.";
  /// The menu's notice dialog with `text` (a line the player must read, with OK).
  void ShowNotice(const std::string& text);
  void backToMenuFromTableSelect();
  void startQuickGameTableNumer(int tableNumer, int fee);
  /// Opens the match-up screen (SetMyData.MatchPlayer).
  void MatchPlayer();
  /// Back from the configuration screen.
  void HideGameConfiguration();
  /// Asks the server about the code in the code field: the room's stake is shown beside the
  /// player's coins, and the join waits for ConfirmPrivateJoin.
  void JoinPrivateByCode();
  /// Takes the seat in the room whose stake is shown (the code asked about last).
  void ConfirmPrivateJoin();
  /// Hides the stake and the confirmation shown for an earlier code.
  void ForgetPrivateRoomTerms();
  /// The server's answer for `code`: the stake beside the player's coins, and Confirm when the
  /// room can be joined, or why not.
  void ShowPrivateRoomTerms(const std::string& code, const ludo::protocol::realtime::RoomLookup& lookup);
  /// Shows why the code cannot be joined (and what to do) under the code field.
  void ShowPrivateCodeProblem(const std::string& text);
  /// Signs out: forgets this device's sign-in and returns to the sign-in choices.
  void switchUser();
  /// The menu's sign-out button. A guest is warned first, because a guest account cannot be
  /// recovered once this device forgets it: the sign-out then waits for the dialog's confirmation.
  void SignOutPressed();
  /// The warning's text for a guest with that many coins.
  static std::string GuestSignOutWarning(int coins);
  void showChangeDialog();
  /// Shows why a name cannot be used in tooShortText.
  void ShowNameProblem(const std::string& text);
  /// Renames the player to the text of the rename field (an empty text or a name the payloads
  /// cannot carry shows tooShortText with the reason).
  void changeUserName();
  /// The rating window's confirm button: remembers the rating and opens the store page.
  void QuitApp();
  /// Shows the rating window once every eight finished matches until the player rated.
  void MaybeAskForRating();
  /// The social sign-out (FacebookManager::FbLogout): logs out of the social network, forgets the
  /// remembered sign-in kind and returns to the first scene.
  void LinkToFacebook();
  /// Saves a picture of the screen as kScreenshotName in the game's data folder; says where.
  void TakeScreenshot();
  /// Starts the game again as a player sees a restart: the session ends (nothing remembered is
  /// forgotten), the first scene loads, the managers are made anew and the remembered sign-in
  /// runs again, so profile, connection and menu are all reloaded.
  void Restart();
  /// The rewarded video for players short of coins (docs/ADS.md).
  void ShowRewardedAd();
  /// "+2": the reward of one video.
  static std::string VideoRewardText();
  /// "1 Video = 2 Coins".
  static std::string RewardDialogText();

  static constexpr const char* kScreenshotName = "TestScreenshot.png";

  /// A text that grants coins instead of renaming. Empty: no such text (see docs/ONLINE.md).
  std::string addCoinsHackString;

  engine::Text* playerName = nullptr;
  engine::Image* playerAvatar = nullptr;
  engine::GameObject* menuCanvas = nullptr;
  engine::GameObject* gameTitle = nullptr;
  /// The dialog that tells, once, why the last search ended (GameManager::menuNotice).
  engine::GameObject* noticeDialog = nullptr;
  engine::Text* noticeText = nullptr;
  engine::GameObject* tablesCanvas = nullptr;
  engine::GameObject* GameConfigurationScreen = nullptr;
  engine::GameObject* FourPlayerMenuButton = nullptr;
  engine::GameObject* PrivateMenuButton = nullptr;
  /// "Play again" from the results: looks for the same table again (the same coin check as a tap
  /// on it). Called when the menu starts; does nothing unless a rematch was asked for.
  void PlayAgainIfAsked();
  /// What the configuration screen says the stake wins at a table of `type`.
  static std::string PrizeLine(state::MyGameType type, int stake);
  /// Shows PrizeLine for the chosen table and stake in `configPrizeText`.
  void UpdatePrizeLine();
  engine::Text* configPrizeText = nullptr;
  /// Tells a guest why the private room is greyed out; registered players never see it.
  engine::GameObject* privateHint = nullptr;
  engine::GameObject* MatchPlayersCanvas = nullptr;
  engine::GameObject* dialog = nullptr;
  engine::Text* privateCodeText = nullptr;
  engine::Text* privateCodeError = nullptr;
  engine::Text* privateStakeText = nullptr;
  engine::GameObject* privateConfirmButton = nullptr;
  /// The code whose room's stake is shown and may be joined (empty: none yet).
  std::string privateCodeLookedUp;
  economy::GameConfigrationController* configuration = nullptr;
  engine::GameObject* changeDialog = nullptr;
  /// The guest's sign-out confirmation and its text.
  engine::GameObject* signOutDialog = nullptr;
  engine::Text* signOutText = nullptr;
  engine::InputField* inputNewName = nullptr;
  engine::GameObject* tooShortText = nullptr;
  engine::GameObject* rateWindow = nullptr;
  engine::GameObject* reedeemCanvas = nullptr;
  /// The guest's button that links the account to a social sign-in (hidden for the other kinds).
  engine::GameObject* FacebookLinkButton = nullptr;
  /// The social sign-out (LinkToFacebook), shown only to players signed in that way.
  engine::GameObject* FacebookLogoutButton = nullptr;
  engine::Text* videoRewardText = nullptr;
  /// The not-enough-coins dialog's "Watch a video" (ShowRewardedAd).
  economy::VideoRewardController* videoReward = nullptr;
  engine::Text* rewardDialogText = nullptr;
  /// Where TakeScreenshot says what it did.
  engine::Text* screenshotNotice = nullptr;
};

}  // namespace shell
