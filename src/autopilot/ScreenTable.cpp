#include "autopilot/ScreenTable.h"

#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "matchmaking/ControlAvatars.h"
#include "matchmaking/TwoSeatPresentation.h"
#include "rules/ITableController.h"
#include "shell/SocialIdentityDialog.h"
#include "shell/scenes/AdOverlay.h"
#include "signin/SignInScreen.h"
#include "social/FacebookFriendsMenu.h"
#include "state/GameManager.h"

namespace autopilot {

namespace {

using shell::AdOverlay;

bool Up(engine::GameObject* o) { return o && o->activeInHierarchy(); }

/// The running board (the game scene's table), or null.
rules::ITableController* Board(const ScreenContext& c) { return c.InGameScene() ? c.game.table : nullptr; }

bool SignInShows(const ScreenContext& c, engine::GameObject* accounts::SignInScreen::*part) {
  auto* screen = accounts::SignInScreen::Current();
  return c.scene == "LoginSplash" && screen && Up(screen->*part);
}

/// The menu with nothing opened over it.
bool BareMenu(const ScreenContext& c) {
  if (!c.InMenuScene() || !c.Shown("MenuCanvas")) return false;
  for (const char* over : {"GameConfiguration", "MatchPlayers", "ShopWindow", "FriendsScreen", "RenameDialog",
                           "SettingsWindow", "FortuneWheel", "ReedeemCanvas", "TablesCanvas"})
    if (c.Shown(over)) return false;
  return true;
}

bool MatchUp(const ScreenContext& c) { return c.InMenuScene() && c.Shown("MatchPlayers"); }

bool VideoHalfWay(const ScreenContext& c) {
  if (!c.Shown(AdOverlay::kVideoName) || !c.Shown("RewardedVideoCountdown")) return false;
  auto* text = c.engine.Find("RewardedVideoCountdown")->GetComponent<engine::Text>();
  return text && text->text.rfind("Reward in 3", 0) == 0;
}

/// The board while the match runs, nothing over it, once it has been played for a few seconds.
bool BoardInPlay(const ScreenContext& c) {
  auto* board = Board(c);
  if (!board || !c.matchStarted || board->MatchOver() || c.engine.time() - c.matchStartedAt <= 6.0) return false;
  auto* info = c.engine.Find("PlayerInfoWindow");
  return !c.Shown("LeaveConfirm") && !(info && Up(info->FindChild("Window"))) && !c.Shown("ChatWindow");
}

bool SeatAwayShown(const ScreenContext& c) {
  auto* board = Board(c);
  if (!board || board->MatchOver()) return false;
  for (int slot = 0; slot < 4; ++slot)
    if (auto* panel = c.engine.Find("Player" + std::to_string(slot)); panel && Up(panel->FindChild("Away")))
      return true;
  return false;
}

}  // namespace

bool ScreenContext::Shown(const std::string& objectName) const { return Up(engine.Find(objectName)); }

const std::vector<Screen>& Screens() {
  using C = const ScreenContext&;
  static const std::vector<Screen> screens{
      {"signin", [](C c) { return SignInShows(c, &accounts::SignInScreen::loginCanvas); }},
      {"signin-register", [](C c) { return SignInShows(c, &accounts::SignInScreen::idRegisterDialog); }},
      {"social-signin",
       [](C) {
         auto* identities = shell::SocialIdentityDialog::Current();
         return identities && identities->shown();
       }},
      {"menu", BareMenu},
      {"menu-config",
       [](C c) { return c.InMenuScene() && c.Shown("GameConfiguration") && !c.Shown("NotEnoughCoinsDialog"); }},
      {"not-enough-coins", [](C c) { return c.InMenuScene() && c.Shown("NotEnoughCoinsDialog"); }},
      {"rewarded-video", VideoHalfWay},
      {"shop-coins", [](C c) { return c.InMenuScene() && c.Shown("ShopPageCoins"); }},
      {"redeem", [](C c) { return c.InMenuScene() && c.Shown("ReedeemCanvas"); }},
      {"matchup", [](C c) { return MatchUp(c) && c.game.currentPlayersCount >= 2; }},
      {"friends",
       [](C c) {
         auto* friends = social::FacebookFriendsMenu::Current();
         return c.InMenuScene() && friends && Up(friends->friendsMenu) && !friends->friendsObjects.empty();
       }},
      {"shop-Phrases", [](C c) { return c.InMenuScene() && c.Shown("ShopPagePhrases"); }},
      {"shop-Emojis", [](C c) { return c.InMenuScene() && c.Shown("ShopPageEmojis"); }},
      {"shop-Coins", [](C c) { return c.InMenuScene() && c.Shown("ShopPageCoins"); }},
      {"interstitial", [](C c) { return c.InGameScene() && c.Shown(AdOverlay::kInterstitialName); }},
      {"matchup-searching",
       [](C c) { return MatchUp(c) && c.game.currentPlayersCount < 2 && c.game.type != state::MyGameType::Private; }},
      {"tables", [](C c) { return c.InMenuScene() && c.Shown("TablesCanvas"); }},
      {"private-join-stake", [](C c) { return c.InMenuScene() && c.Shown("PrivateStakeText"); }},
      {"matchup-private",
       [](C c) { return MatchUp(c) && c.game.type == state::MyGameType::Private && c.game.privateRoomID.size() == 8; }},
      {"board", BoardInPlay},
      {"results",
       [](C c) {
         auto* board = Board(c);
         return board && board->MatchOver() && !c.Shown(AdOverlay::kInterstitialName);
       }},
      {"seat-away", SeatAwayShown},
      {"link-lost", [](C c) { return Board(c) && c.Shown("ConnectionNotice"); }},
      {"seat-removed", [](C c) { return Board(c) && c.Shown("SeatNotice") && !c.Shown(AdOverlay::kInterstitialName); }},
      {"seat-lost", [](C c) { return c.InMenuScene() && c.Shown("SeatLostDialog"); }},
      {"matchup-two-seat",
       [](C c) {
         auto* matchUp = matchmaking::ControlAvatars::Current();
         return c.InMenuScene() && matchUp && matchUp->presentation && matchUp->presentation->showsStakes();
       }},
  };
  return screens;
}

std::vector<std::string> ScreensShown(const ScreenContext& context) {
  std::vector<std::string> names;
  for (const Screen& screen : Screens())
    if (screen.shown(context)) names.emplace_back(screen.name);
  return names;
}

}  // namespace autopilot
