#include "shell/InitMenuScript.h"

#include <optional>
#include <utility>

#include "accounts/MyPlayerData.h"
#include "accounts/StaticStrings.h"
#include "coin_format/CoinFormat.h"
#include "economy/AdsController.h"
#include "economy/GameConfigrationController.h"
#include "economy/SelectedTabluButtonClicked.h"
#include "economy/VideoRewardController.h"
#include "engine/Audio.h"
#include "engine/DeviceContext.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/PlayerPrefs.h"
#include "engine/SecureStore.h"
#include "engine/Widgets.h"
#include "matchmaking/ControlAvatars.h"
#include "protocol/NameRules.h"
#include "services/net/AccountBackend.h"
#include "services/net/ChatConnection.h"
#include "services/net/RealtimeRooms.h"
#include "shell/PrivateRoomTerms.h"
#include "signin/FacebookManager.h"
#include "signin/PlayFabManager.h"
#include "state/GameManager.h"
#include "table/GameGUIController.h"

namespace shell {

namespace {
/// The live InitMenuScript of the device whose work runs now.
InitMenuScript*& current() { return engine::DeviceContext::Current().Screen<InitMenuScript>(); }
// Accepts null, so a scene may leave out widgets that are passed through here.
void Show(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

InitMenuScript* InitMenuScript::Current() { return current(); }
void InitMenuScript::Awake() { current() = this; }
void InitMenuScript::OnDestroy() {
  // The slot is cleared only while it still holds this menu. If a newer menu has already
  // registered itself in Awake, clearing it would make that one unreachable through Current().
  if (current() == this) current() = nullptr;
  auto& gm = state::GameManager::Instance();
  // The same test guards the pointers Start lent to GameManager: they must not outlive these
  // widgets, nor may a newer menu's pointers be erased.
  if (gm.myNameGameObject == playerName) gm.myNameGameObject = nullptr;
  if (gm.myAvatarGameObject == playerAvatar) gm.myAvatarGameObject = nullptr;
  if (gm.FacebookLinkButton == FacebookLinkButton) gm.FacebookLinkButton = nullptr;
}

void InitMenuScript::Start() {
  auto& gm = state::GameManager::Instance();
  engine().audio().SetMasterVolume(engine().prefs().GetInt(state::StaticStrings::SoundsKey) != 0 ? 0.0f : 1.0f);
  Show(FourPlayerMenuButton, state::StaticStrings::isFourPlayerModeEnabled);
  if (playerName) playerName->text = gm.nameMy;
  if (playerAvatar && !gm.avatarMy.empty()) playerAvatar->sprite = gm.avatarMy;
  gm.myNameGameObject = playerName;
  gm.myAvatarGameObject = playerAvatar;
  gm.FacebookLinkButton = FacebookLinkButton;
  if (videoRewardText) videoRewardText->text = VideoRewardText();
  if (rewardDialogText) rewardDialogText->text = RewardDialogText();
  // Only guests are offered the link to a social sign-in.
  const std::string kind = engine().prefs().GetString("LoggedType");
  if (kind == "Facebook" || kind == "EmailAccount") Show(FacebookLinkButton, false);
  Show(FacebookLogoutButton, kind == "Facebook");
  // Private rooms are for signed-up players; guests see the button greyed out.
  if (PrivateMenuButton)
    if (auto* b = PrivateMenuButton->GetComponent<engine::Button>()) {
      b->interactable = engine().prefs().GetString("LoggedType") != "Guest";
      if (auto* image = PrivateMenuButton->GetComponent<engine::Image>(); image && !b->interactable)
        image->color.a = 110;
    }
  Show(privateHint, engine().prefs().GetString("LoggedType") == "Guest");
  MaybeAskForRating();
  if (!gm.menuNotice.empty()) ShowNotice(gm.menuNotice);
  gm.menuNotice.clear();
  if (gm.adsController) gm.adsController->loadAd(economy::AdLocation::GameStart);
  PlayAgainIfAsked();
}

void InitMenuScript::PlayAgainIfAsked() {
  auto& gm = state::GameManager::Instance();
  if (!gm.playAgain.wanted) return;
  const auto again = gm.playAgain;
  // The request is copied and cleared before it is acted on, so it is used once; otherwise each
  // return to the menu would start the game again.
  gm.playAgain = {};
  if (again.offline) {
    // Sets the offline state and opens the table list, which the search below then picks from. If
    // no table has both the wanted number and the wanted fee, the player is left at that list to
    // choose.
    playOffline();
    if (tablesCanvas)
      for (const auto& child : tablesCanvas->children())
        if (auto* table = child->GetComponent<economy::SelectedTabluButtonClicked>();
            table && table->tableNumber == again.seats && table->fee == again.stake) {
          table->startGame();
          return;
        }
    return;
  }
  // A private game is not repeated, and its request has already been cleared above.
  if (again.type == state::MyGameType::Private || !configuration) return;
  gm.type = again.type;
  gm.mode = again.mode;
  gm.payoutCoins = again.stake;
  gm.JoinedByID = false;
  // Private was ruled out above, so every type other than TwoPlayer means four seats here.
  gm.requiredPlayers = gm.type == state::MyGameType::TwoPlayer ? 2 : 4;
  configuration->startGame();
}

void InitMenuScript::MaybeAskForRating() {
  auto& prefs = engine().prefs();
  int played = prefs.GetInt("GamesPlayed", 1);
  // Asks at 8, 16, 24 and so on until GameRated is set. The counter is then moved on, from 8 to 9
  // for example, so that opening the menu again without playing does not repeat the question.
  if (played % 8 == 0 && prefs.GetInt("GameRated", 0) == 0) {
    Show(rateWindow, true);
    prefs.SetInt("GamesPlayed", played + 1);
    prefs.Save();
  }
}

void InitMenuScript::QuitApp() {
  // Answers the rating window by opening the store page. The flag is saved first, and
  // MaybeAskForRating stays silent from then on.
  engine().prefs().SetInt("GameRated", 1);
  engine().prefs().Save();
  Show(rateWindow, false);
  engine().platform().OpenURL("https://play.google.com/store/apps/details?id=" +
                              std::string(state::StaticStrings::AndroidPackageName));
}

std::string InitMenuScript::VideoRewardText() { return "+" + std::to_string(state::StaticStrings::rewardForVideoAd); }

std::string InitMenuScript::RewardDialogText() {
  return "1 Video = " + std::to_string(state::StaticStrings::rewardForVideoAd) + " Coins";
}

void InitMenuScript::ShowRewardedAd() {
  if (videoReward) videoReward->Watch();
}

void InitMenuScript::LinkToFacebook() {
  if (auto* fb = accounts::FacebookManager::Current())
    fb->FbLogout();
  else
    engine().scenes().LoadScene("LoginSplash");
}

void InitMenuScript::TakeScreenshot() {
  auto& platform = engine().platform();
  const std::string path = platform.StorageDir() + "/" + kScreenshotName;
  const bool saved = platform.CaptureScreenshot(path);
  // The file's name and its folder apart: a label wraps between words, and a whole path is one
  // word too long for a line at a readable size.
  const std::string notice =
      saved ? std::string("Screenshot saved as ") + kScreenshotName + " in " + platform.StorageDir()
            : std::string("Could not save a screenshot: this screen cannot be captured here.");
  engine::Log::Info(notice);
  if (screenshotNotice) {
    screenshotNotice->text = notice;
    screenshotNotice->gameObject()->SetActive(true);
  }
}

void InitMenuScript::Restart() {
  auto* manager = accounts::PlayFabManager::Current();
  if (!manager) {
    engine().scenes().LoadScene("LoginSplash");
    return;
  }
  // The same end of a session as a lost connection, with the connection closed here: the first
  // scene then makes every manager anew and signs in with the remembered kind.
  if (auto* realtime = manager->services().realtime) {
    // The manager stops listening before the connection is closed, so it is not told of this
    // deliberate disconnect and does not handle the end of the session twice.
    realtime->RemoveListener(manager);
    realtime->Disconnect();
  }
  // This is the account manager's own method, not the switchUser of this class, which would erase
  // the preferences and stored credentials.
  manager->switchUser();
}

void InitMenuScript::showChangeDialog() {
  Show(tooShortText, false);
  if (inputNewName) inputNewName->SetText("");
  Show(changeDialog, true);
}

void InitMenuScript::showFacebookFriends() {
  if (auto* manager = accounts::PlayFabManager::Current()) manager->GetPlayfabFriends();
}

void InitMenuScript::ShowNameProblem(const std::string& text) {
  if (!tooShortText) return;
  if (auto* label = tooShortText->GetComponent<engine::Text>()) label->text = text;
  Show(tooShortText, true);
}

void InitMenuScript::changeUserName() {
  std::string name = inputNewName ? inputNewName->text() : std::string();
  auto* manager = accounts::PlayFabManager::Current();
  // The first test keeps an empty entry from matching an unset string, which would close the
  // dialog instead of asking for a name.
  if (!addCoinsHackString.empty() && name == addCoinsHackString) {
    // Coins come only from the server's operations; the hidden entry grants none any more.
    engine::Log::Info("The hidden entry adds no coins: the server keeps every coin");
    Show(changeDialog, false);
    return;
  }
  if (name.empty()) {
    ShowNameProblem("Type a name first.");
    return;
  }
  if (std::string problem = ludo::protocol::NameProblem(name); !problem.empty()) {
    ShowNameProblem(problem);
    return;
  }
  if (manager && manager->services().backend) {
    auto* backend = manager->services().backend;
    std::string id = manager->PlayFabId;
    // The writes are chained: the display name goes first, the "PlayerName" entry follows if that
    // succeeds, and the shared name, the preference and the menu text change only after both. The
    // callbacks hold the name by value and the backend pointer but not this menu, which may be
    // destroyed before an answer comes.
    backend->UpdateUserTitleDisplayName(
        id,
        [backend, name] {
          backend->UpdateUserData(
              {{"PlayerName", name}}, services::UserDataPermission::Public,
              [name] {
                // The menu may have gone meanwhile: the name goes to the shared state in any case.
                state::GameManager::Instance().nameMy = name;
                if (auto* menu = InitMenuScript::Current()) {
                  menu->engine().prefs().SetString("GuestPlayerName", name);
                  menu->engine().prefs().Save();
                  if (menu->playerName) menu->playerName->text = name;
                }
              },
              [](const std::string& message) { engine::Log::Info("Data updated error " + message); });
        },
        [](const services::net::BackendError& e) {
          engine::Log::Info("Title Display name updated error: " + std::string(e.Name()));
        });
  }
  // Closes at once without waiting for the server, so a later failure appears only in the log.
  Show(changeDialog, false);
}

void InitMenuScript::ShowGameConfiguration(int index) {
  auto& gm = state::GameManager::Instance();
  switch (index) {
    case 0:
      gm.type = state::MyGameType::TwoPlayer;
      break;
    case 1:
      gm.type = state::MyGameType::FourPlayer;
      break;
    case 2:
      if (engine().prefs().GetString("LoggedType") == "Guest") return;
      gm.type = state::MyGameType::Private;
      break;
    default:
      return;
  }
  gm.requiredPlayers = gm.type == state::MyGameType::TwoPlayer ? 2 : 4;
  if (GameConfigurationScreen) {
    GameConfigurationScreen->SetActive(false);  // re-open: the screen starts at the lowest stake
    GameConfigurationScreen->SetActive(true);
  }
  ForgetPrivateRoomTerms();
  UpdatePrizeLine();
}

std::string InitMenuScript::PrizeLine(state::MyGameType type, int stake) {
  if (type == state::MyGameType::Private) return "The prizes follow the number of players who join.";
  const int seats = type == state::MyGameType::TwoPlayer ? 2 : 4;
  auto [first, second] = table::GameGUIController::Prizes(seats, stake);
  std::string line = "Winner takes " + std::to_string(first);
  if (second > 0) line += ", second place " + std::to_string(second);
  // The singular is used only when the prizes add up to 1. Prizes of 150 and 50 would read "Winner
  // takes 150, second place 50 coins", and a single prize of 1 "Winner takes 1 coin".
  return line + (first + second == 1 ? " coin" : " coins");
}

void InitMenuScript::UpdatePrizeLine() {
  auto& gm = state::GameManager::Instance();
  if (configPrizeText) configPrizeText->text = PrizeLine(gm.type, gm.payoutCoins);
}

void InitMenuScript::HideGameConfiguration() { Show(GameConfigurationScreen, false); }

void InitMenuScript::showSelectTableScene(bool challengeFriend) {
  auto& gm = state::GameManager::Instance();
  // Only ever cleared here; a call made to challenge a friend leaves the flag as it found it.
  if (!challengeFriend) gm.inviteFriendActivated = false;
  Show(menuCanvas, false);
  Show(gameTitle, false);
  Show(tablesCanvas, true);
}

void InitMenuScript::playOffline() {
  auto& gm = state::GameManager::Instance();
  // Set before the table list opens, so a table started from it finds the offline mode already on.
  // Going back through backToMenuFromTableSelect turns it off again.
  gm.offlineMode = true;
  gm.roomOwner = true;
  showSelectTableScene(false);
}

void InitMenuScript::OnClickRedeem() {
  if (engine().prefs().GetString("LoggedType") == "Guest") {
    // A guest's coins cannot be redeemed: the tap says why and what to do, instead of nothing.
    ShowNotice(kRedeemNeedsAccount);
    return;
  }
  Show(reedeemCanvas, true);
}

void InitMenuScript::ShowNotice(const std::string& text) {
  if (!noticeDialog) return;
  if (noticeText) noticeText->text = text;
  Show(noticeDialog, true);
  noticeDialog->SetAsLastSibling();
}

void InitMenuScript::backToMenuFromTableSelect() {
  // Without this, a game chosen later from the menu would still be marked as offline.
  state::GameManager::Instance().offlineMode = false;
  Show(tablesCanvas, false);
  Show(menuCanvas, true);
  Show(gameTitle, true);
}

void InitMenuScript::startQuickGameTableNumer(int tableNumer, int fee) {
  auto& gm = state::GameManager::Instance();
  // Only records the chosen table and its fee; the game itself is not started here.
  gm.payoutCoins = fee;
  gm.tableNumber = tableNumer;
}

void InitMenuScript::MatchPlayer() {
  Show(GameConfigurationScreen, false);
  // Without a live match-up screen the call does no more than hide the configuration.
  if (auto* screen = matchmaking::ControlAvatars::Current()) screen->reset();
}

void InitMenuScript::ForgetPrivateRoomTerms() {
  privateCodeLookedUp.clear();
  if (privateStakeText) privateStakeText->gameObject()->SetActive(false);
  if (privateConfirmButton) privateConfirmButton->SetActive(false);
  if (privateCodeError) privateCodeError->gameObject()->SetActive(false);
}

void InitMenuScript::ShowPrivateCodeProblem(const std::string& text) {
  if (!privateCodeError) return;
  privateCodeError->text = text;
  privateCodeError->gameObject()->SetActive(true);
}

void InitMenuScript::JoinPrivateByCode() {
  std::string code = privateCodeText ? privateCodeText->text : std::string();
  ForgetPrivateRoomTerms();
  bool valid = code.size() == 8 && code.find_first_not_of("0123456789") == std::string::npos;
  if (!valid) return ShowPrivateCodeProblem("A room code has 8 digits. Check the code and try again.");
  auto* manager = accounts::PlayFabManager::Current();
  if (!manager) return ShowPrivateCodeProblem("Not signed in to the game server. Sign in again and retry.");
  // Nothing is taken before the player has seen the room's stake and confirmed it.
  using Lookup = std::optional<ludo::protocol::realtime::RoomLookup>;
  manager->LookupRoom(code, Guard([this, code](const Lookup& lookup, const std::string& error) {
                        if (lookup)
                          ShowPrivateRoomTerms(code, *lookup);
                        else
                          ShowPrivateCodeProblem(error);
                      }));
}

void InitMenuScript::ShowPrivateRoomTerms(const std::string& code, const ludo::protocol::realtime::RoomLookup& lookup) {
  const auto& gm = state::GameManager::Instance();
  auto terms = PrivateRoomTerms::For(lookup, gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0);
  engine::Log::Info("Room code looked up: " + (terms.canJoin ? terms.stakeLine : terms.problem));
  if (privateStakeText && !terms.stakeLine.empty()) {
    privateStakeText->text = terms.stakeLine;
    privateStakeText->gameObject()->SetActive(true);
  }
  if (!terms.problem.empty()) ShowPrivateCodeProblem(terms.problem);
  if (!terms.canJoin) return;
  privateCodeLookedUp = code;
  if (privateConfirmButton) privateConfirmButton->SetActive(true);
}

void InitMenuScript::ConfirmPrivateJoin() {
  auto* manager = accounts::PlayFabManager::Current();
  if (privateCodeLookedUp.empty() || !manager) return;
  auto& gm = state::GameManager::Instance();
  gm.type = state::MyGameType::Private;
  gm.JoinedByID = true;
  gm.payoutCoins = 0;  // the room's own stake is taken when the room is entered
  manager->roomname = std::exchange(privateCodeLookedUp, std::string());
  ForgetPrivateRoomTerms();
  MatchPlayer();
  manager->join();
}

std::string InitMenuScript::GuestSignOutWarning(int coins) {
  // A sentence, not a counter: no leading zero ("2 coins", "12 500 coins").
  std::string amount = coins >= 0 && coins < 10 ? std::to_string(coins) : economy::CoinFormat::Grouped(coins);
  // The noun and verb follow the count: 1 gives "its 1 coin is gone for good", 2 gives "its 2
  // coins are gone for good".
  return "You are playing as a guest. A guest account cannot be recovered: if you sign out, this account and its " +
         amount + (coins == 1 ? " coin is" : " coins are") +
         " gone for good. To keep them, link the account first with the button on the menu.";
}

void InitMenuScript::SignOutPressed() {
  // Only a guest stands to lose the account, so other players sign out at once. The same happens
  // when the scene has no dialog to ask with.
  if (engine().prefs().GetString("LoggedType") != "Guest" || !signOutDialog) {
    switchUser();
    return;
  }
  auto& gm = state::GameManager::Instance();
  if (signOutText) signOutText->text = GuestSignOutWarning(gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0);
  signOutDialog->SetActive(true);
  signOutDialog->SetAsLastSibling();
}

void InitMenuScript::switchUser() {
  auto& gm = state::GameManager::Instance();
  auto* manager = accounts::PlayFabManager::Current();
  if (manager) {
    auto services = manager->services();
    if (services.realtime) {
      // As in Restart, listening ends before the disconnect, so closing the connection on purpose
      // does not reach the manager as a lost one. The session and the chat are closed next, before
      // the manager itself is destroyed.
      services.realtime->RemoveListener(manager);
      services.realtime->Disconnect();
    }
    if (services.backend) services.backend->ForgetSession();
    if (services.chat) services.chat->Disconnect();
    manager->destroy();
  }
  if (auto* fb = accounts::FacebookManager::Current()) {
    fb->ForgetSocialSession();
    fb->destroy();
  }
  gm.avatarMy.clear();
  // Every local preference and stored credential goes, the guest id too: this device will make a
  // new guest account next time.
  engine().prefs().DeleteAll();
  engine().prefs().Save();
  engine().secureStore().Clear();
  gm.resetAllData();
  // Loaded last, when the old managers have been told to go and the stores are cleared, so the
  // sign-in scene does not pick up the previous account.
  engine().scenes().LoadScene("LoginSplash");
}

}  // namespace shell
