#include "accounts/StaticStrings.h"
#include "economy/GameConfigrationController.h"
#include "economy/SelectedTabluButtonClicked.h"
#include "economy/TableSelection.h"
#include "economy/UpdateCoinsFrameValue.h"
#include "engine/BackHandler.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/PlayerPrefs.h"
#include "matchmaking/ControlAvatars.h"
#include "matchmaking/SearchIndicator.h"
#include "matchmaking/TwoSeatPresentation.h"
#include "scenes/GameScene.h"
#include "scenes/OfflineMatch.h"
#include "shell/InitMenuScript.h"
#include "shell/NotEnoughCoinsText.h"
#include "shell/scenes/MenuScreens.h"
#include "shell/scenes/OnlineScenes.h"
#include "shell/scenes/ScreenKit.h"
#include "signin/FacebookManager.h"
#include "signin/PlayFabManager.h"
#include "state/GameManager.h"
#include "table/GameGUIController.h"

namespace shell {

using namespace ui;

namespace {

void TopBar(engine::Engine& e, GameObject* root, InitMenuScript* menu) {
  // Positions are centres, with y growing downward, and a child's position is an offset from its
  // parent's centre. The avatar at -270 in a bar centred at 360 therefore lands at x 90 on the
  // screen.
  GameObject* bar = Panel(e, "PlayerBar", {360, 90}, {700, 140}, root, kPanel, "panel");
  GameObject* avatar = Panel(e, "PlayerAvatar", {-270, 0}, {110, 110}, bar, {255, 255, 255, 255}, "avatar:0");
  menu->playerAvatar = avatar->GetComponent<engine::Image>();
  Panel(e, "PlayerAvatarFrame", {-270, 0}, {118, 118}, bar, {255, 255, 255, 255}, "avatar_frame");
  menu->playerName = Label(e, "PlayerName", "", {-40, -25}, {320, 50}, 32, bar, kInk, true);
  MakeButton(e, "RenameButton", "Rename", {-40, 30}, {150, 44}, bar, kNeutral, [menu] { menu->showChangeDialog(); });
  Panel(e, "CoinIcon", {180, 0}, {52, 52}, bar, {255, 255, 255, 255}, "coin");
  auto* coins = Label(e, "CoinsText", "0", {270, 0}, {140, 50}, 32, bar, kInk, true);
  // The component updates the label it is given, so the menu itself keeps no pointer to the coin
  // count.
  coins->gameObject()->AddComponent<economy::UpdateCoinsFrameValue>(coins);
}

void MainButtons(engine::Engine& e, GameObject* root, InitMenuScript* menu) {
  GameObject* c = e.CreateObject("MenuCanvas", root);
  menu->menuCanvas = c;
  MakeButton(e, "TwoPlayerButton", "2 Players online", {360, 460}, {560, 110}, c, kPrimary,
             [menu] { menu->ShowGameConfiguration(0); });
  menu->FourPlayerMenuButton =
      MakeButton(e, "FourPlayerButton", "4 Players online", {360, 580}, {560, 110}, c, kPrimary, [menu] {
        menu->ShowGameConfiguration(1);
      })->gameObject();
  menu->PrivateMenuButton =
      MakeButton(e, "PrivateButton", "Private room", {360, 700}, {560, 110}, c, kSecondary, [menu] {
        menu->ShowGameConfiguration(2);
      })->gameObject();
  menu->privateHint =
      Label(e, "PrivateHint", "Private rooms need an account (not a guest)", {360, 770}, {600, 36}, 20, c, kMuted)
          ->gameObject();
  MakeButton(e, "OfflineButton", "Play against bots", {360, 870}, {560, 110}, c, kNeutral,
             [menu] { menu->playOffline(); });
  MakeButton(e, "ShopButton", "Shop", {220, 990}, {270, 84}, c, kSecondary, [&e] { ShowShop(e); });
  MakeButton(e, "RedeemButton", "Redeem coins", {360, 1085}, {270, 84}, c, kSecondary,
             [menu] { menu->OnClickRedeem(); });
  MakeButton(e, "FortuneWheelButton", "Fortune wheel", {500, 990}, {270, 84}, c, kSecondary,
             [root] { OpenFortuneWheel(root); });
  // A guest links the account to a social sign-in for a coin reward.
  const std::string linkLabel =
      "Link account  +" + std::to_string(state::StaticStrings::CoinsForLinkToFacebook) + " coins";
  menu->FacebookLinkButton =
      MakeButton(e, "FacebookLinkButton", linkLabel, {360, 362}, {420, 64}, c, {59, 89, 152, 255}, [] {
        if (auto* fb = accounts::FacebookManager::Current()) fb->FBLinkAccount();
      })->gameObject();
  MakeButton(e, "SignOutButton", "Sign out", {360, 1180}, {260, 70}, c, kNeutral, [menu] { menu->SignOutPressed(); });
}

void Configuration(engine::Engine& e, GameObject* root, InitMenuScript* menu, GameObject* coinsDialog) {
  GameObject* panel = nullptr;
  GameObject* screen = Dialog(e, "GameConfiguration", {660, 1000}, root, &panel);
  menu->GameConfigurationScreen = screen;
  auto* config = screen->AddComponent<economy::GameConfigrationController>();
  menu->configuration = config;
  config->dialog = coinsDialog;
  config->openMatchUp = [menu] { menu->MatchPlayer(); };
  config->TitleText = DialogTitle(e, "ConfigTitle", "Two Players", panel, 38);
  Label(e, "ModeLabel", "Rules", {0, -360}, {600, 40}, 26, panel, kMuted);
  const char* modeNames[] = {"Classic", "Master", "Quick"};
  for (int i = 0; i < 3; ++i)
    config->Toggles.push_back(
        Switch(e, "ModeToggle" + std::to_string(i), modeNames[i], {-200.0f + 200 * i, -300}, panel));
  Label(e, "ModeHint", "Master and Quick: capture once before entering your home stretch", {0, -235}, {620, 36}, 20,
        panel, kMuted);
  Label(e, "StakeLabel", "Stake (coins each player puts in)", {0, -160}, {600, 40}, 26, panel, kMuted);
  config->MinusButton = MakeButton(e, "BidMinus", "-", {-200, -90}, {100, 100}, panel, kNeutral, [config, menu] {
    config->DecreaseBid();
    menu->UpdatePrizeLine();
  });
  config->bidText = Label(e, "BidText", "1", {0, -90}, {220, 90}, 48, panel, kInk, true);
  config->PlusButton = MakeButton(e, "BidPlus", "+", {200, -90}, {100, 100}, panel, kNeutral, [config, menu] {
    config->IncreaseBid();
    menu->UpdatePrizeLine();
  });
  menu->configPrizeText = Label(e, "PrizeLine", "", {0, -10}, {600, 36}, 24, panel, {255, 214, 90, 255}, true);
  MakeButton(e, "PlayButton", "Play", {0, 80}, {520, 110}, panel, kPrimary, [config] {
    config->setCreatedProvateRoom();
    config->startGame();
  });
  GameObject* priv = Panel(e, "PrivateRoomJoin", {0, 280}, {600, 240}, panel, {24, 30, 50, 255}, "panel");
  config->privateRoomJoin = priv;
  Label(e, "PrivateJoinLabel", "Or join a friend's room with its 8-digit code", {0, -90}, {580, 36}, 22, priv, kMuted);
  auto* code = Field(e, "PrivateCodeField", "room code", {-80, -20}, priv, engine::InputContentType::IntegerNumber, 8);
  code->gameObject()->transform.size = {380, 72};
  auto* codeText = e.CreateObject("PrivateCodeMirror", priv)->AddComponent<engine::Text>();
  codeText->gameObject()->SetActive(false);
  code->onValueChanged.AddListener([codeText, menu](const std::string& t) {
    codeText->text = t;
    menu->ForgetPrivateRoomTerms();  // what was shown belongs to the code before this edit
  });
  menu->privateCodeText = codeText;
  MakeButton(e, "PrivateJoinButton", "Join", {200, -20}, {160, 72}, priv, kSecondary,
             [menu] { menu->JoinPrivateByCode(); });
  // The room's stake, shown once the server has answered for the code, and the confirmation.
  menu->privateStakeText = Label(e, "PrivateStakeText", "", {-90, 52}, {400, 40}, 22, priv, {255, 214, 90, 255}, true);
  menu->privateStakeText->gameObject()->SetActive(false);
  menu->privateConfirmButton =
      MakeButton(e, "PrivateJoinConfirm", "Confirm", {200, 52}, {160, 56}, priv, kPrimary, [menu] {
        menu->ConfirmPrivateJoin();
      })->gameObject();
  menu->privateConfirmButton->SetActive(false);
  menu->privateCodeError = Label(e, "PrivateCodeError", "", {0, 98}, {580, 36}, 20, priv, kError);
  menu->privateCodeError->gameObject()->SetActive(false);
  priv->SetActive(false);
  BackPresses(screen, {MakeButton(e, "ConfigBack", "Back", {0, 440}, {220, 70}, panel, kNeutral,
                                  [menu] { menu->HideGameConfiguration(); })});
  screen->SetActive(false);
}

void Tables(engine::Engine& e, GameObject* root, InitMenuScript* menu, GameObject* coinsDialog) {
  GameObject* c = e.CreateObject("TablesCanvas", root);
  menu->tablesCanvas = c;
  Label(e, "TablesTitle", "Tables against bots", {360, 260}, {680, 60}, 36, c, kInk, true);
  auto* selection = c->AddComponent<economy::TableSelection>();
  selection->notice = Label(e, "TablesNotice", "", {360, 320}, {680, 40}, 24, c, kMuted);
  // A column a seat count: its practice table (shown without the server) or its staked ones.
  struct Table {
    int seats;
    int fee;
    int row;
  };
  std::vector<Table> tables = {{2, 0, 0}, {4, 0, 0}};
  int row = 0;
  for (int fee : economy::TableSelection::Stakes()) {
    tables.push_back({2, fee, row});
    tables.push_back({4, fee, row});
    ++row;
  }
  for (const auto& t : tables) {
    std::string name = "Table" + std::to_string(t.seats) + "_" + std::to_string(t.fee);
    float x = t.seats == 2 ? 190.0f : 530.0f;
    float y = 420.0f + 150.0f * static_cast<float>(t.row);
    auto* button = MakeButton(e, name, economy::TableSelection::TableLabel(t.seats, t.fee), {x, y}, {300, 120}, c,
                              t.seats == 2 ? kPrimary : kSecondary, [] {});
    auto* table = button->gameObject()->AddComponent<economy::SelectedTabluButtonClicked>(t.seats, t.fee);
    table->dialog = coinsDialog;
    table->openMatchUp = [menu] { menu->MatchPlayer(); };
    table->startPractice = [&e](int seats) {
      scenes::OfflineMatchOptions options;
      options.seats = seats;
      options.fee = 0;
      options.mode = state::GameManager::Instance().mode;
      options.localAutoPlay = scenes::NextGameSceneOptions().localAutoPlay;
      options.localName = state::GameManager::Instance().nameMy;
      scenes::OfflineMatch::Start(e, options);
    };
    button->onClick.AddListener([table] { table->startGame(); });
    selection->tables.push_back(table);
  }
  BackPresses(c, {MakeButton(e, "TablesBack", "Back", {360, 1100}, {240, 80}, c, kNeutral,
                             [menu] { menu->backToMenuFromTableSelect(); })});
  c->SetActive(false);
}

/// The two-seat show of the match-up screen: a spinning avatar in the opponent's seat, both
/// stakes beside the avatars and the pot between them. Built always, run only when turned on.
void TwoSeatShow(engine::Engine& e, GameObject* panel, matchmaking::ControlAvatars* control) {
  GameObject* holder = e.CreateObject("TwoSeatShow", panel);
  auto* show = holder->AddComponent<matchmaking::TwoSeatPresentation>();
  show->screen = control;
  show->host = control->host;
  control->presentation = show;
  GameObject* avatar = Panel(e, "ShowAvatar", {0, 0}, {140, 140}, holder, {255, 255, 255, 255}, "avatar:0");
  Panel(e, "ShowAvatarFrame", {0, 0}, {150, 150}, avatar, {255, 255, 255, 255}, "avatar_frame");
  show->spinningAvatar = avatar->GetComponent<engine::Image>();
  show->opponentName = Label(e, "ShowOpponentName", "", {0, 100}, {300, 40}, 24, holder, kInk);
  GameObject* piles = e.CreateObject("CoinPiles", holder);
  show->coinPiles = piles;
  Panel(e, "MyStakeCoin", {-240, -330}, {52, 52}, piles, {255, 255, 255, 255}, "coin");
  show->myStakeText = Label(e, "MyStakeText", "", {-240, -280}, {160, 40}, 28, piles, kInk, true);
  Panel(e, "OppoStakeCoin", {-240, -30}, {52, 52}, piles, {255, 255, 255, 255}, "coin");
  show->oppoStakeText = Label(e, "OppoStakeText", "", {-240, 20}, {160, 40}, 28, piles, kInk, true);
  GameObject* coin = Panel(e, "PotCoin", {220, -170}, {80, 80}, piles, {255, 255, 255, 255}, "coin");
  show->potCoin = coin->GetComponent<engine::Image>();
  Label(e, "PotLabel", "Pot", {220, -230}, {160, 36}, 22, piles, kMuted);
  show->potText = Label(e, "PotText", "0", {220, -100}, {200, 44}, 32, piles, kInk, true);
  show->cantPlayNowOppo = Label(e, "CantPlayNowOppo", "Your opponent can't play now. Back to the menu in a moment.",
                                {0, 230}, {620, 70}, 24, holder, kError)
                              ->gameObject();
  show->cantPlayNowOppo->SetActive(false);
  holder->SetActive(false);
}

void MatchUp(engine::Engine& e, GameObject* root, InitMenuScript* menu) {
  GameObject* panel = nullptr;
  GameObject* screen = Dialog(e, "MatchPlayers", {680, 1100}, root, &panel);
  menu->MatchPlayersCanvas = screen;
  auto* control = screen->AddComponent<matchmaking::ControlAvatars>();
  control->matchPlayersCanvas = screen;
  control->host = accounts::PlayFabManager::Current();
  control->titleText = DialogTitle(e, "MatchTitle", "Finding players", panel, 38);
  control->stakeText = Label(e, "MatchStake", "", {0, -440}, {640, 40}, 26, panel, kMuted);
  GameObject* me = Panel(e, "MyAvatar", {0, -300}, {150, 150}, panel, {255, 255, 255, 255}, "avatar:0");
  control->myAvatarImage = me->GetComponent<engine::Image>();
  Panel(e, "MyAvatarFrame", {0, 0}, {160, 160}, me, {255, 255, 255, 255}, "avatar_frame");
  Label(e, "MyName", "You", {0, 100}, {300, 40}, 24, me, kInk);
  const engine::Vec2 seats[] = {{-210, 0}, {0, 0}, {210, 0}};
  for (int i = 0; i < 3; ++i) {
    GameObject* seat = e.CreateObject("Seat" + std::to_string(i), panel);
    seat->transform.position = seats[i];
    control->seatRoot[i] = seat;
    // An empty seat searches: faces flick by inside a turning ring, with the word under them.
    GameObject* searching = e.CreateObject("Searching" + std::to_string(i), seat);
    searching->transform.size = {150, 150};
    GameObject* face =
        Panel(e, "SearchFace" + std::to_string(i), {0, 0}, {120, 120}, searching, {255, 255, 255, 110}, "avatar:0");
    GameObject* ring =
        Panel(e, "SearchRing" + std::to_string(i), {0, 0}, {150, 150}, searching, {120, 190, 255, 255}, "timer_ring");
    ring->GetComponent<engine::Image>()->fillMethod = engine::FillMethod::Radial360;
    control->emptySeatText[size_t(i)] =
        Label(e, "SearchText" + std::to_string(i), "Searching...", {0, 104}, {200, 56}, 22, searching, kMuted);
    auto* indicator = searching->AddComponent<matchmaking::SearchIndicator>();
    indicator->ring = ring->GetComponent<engine::Image>();
    indicator->face = face->GetComponent<engine::Image>();
    for (int a = 0; a < 16; ++a) indicator->faces.push_back("avatar:" + std::to_string(a));
    indicator->faceOffset = size_t(5 * i);
    control->OppoProgressBar[i] = searching;
    GameObject* avatar =
        Panel(e, "OppoAvatar" + std::to_string(i), {0, 0}, {140, 140}, seat, {255, 255, 255, 255}, "avatar:0");
    Panel(e, "OppoFrame" + std::to_string(i), {0, 0}, {150, 150}, avatar, {255, 255, 255, 255}, "avatar_frame");
    control->OppoAvatar[i] = avatar;
    control->OppoAvatarImage[i] = avatar->GetComponent<engine::Image>();
    control->OppoName[i] = Label(e, "OppoName" + std::to_string(i), "", {0, 100}, {200, 40}, 22, avatar, kInk);
    control->InviteToJoinButtons[i] =
        Label(e, "InviteSeat" + std::to_string(i), "Share the code", {0, 148}, {190, 36}, 20, seat, kMuted)
            ->gameObject();
  }
  control->statusText = Label(e, "MatchStatus", "", {0, 190}, {640, 40}, 26, panel, kInk);
  TwoSeatShow(e, panel, control);
  // The code on the left of its panel, the share button inside it on the right.
  control->RoomIDObject = Panel(e, "RoomCode", {0, 280}, {560, 110}, panel, {24, 30, 50, 255}, "panel");
  Label(e, "RoomCodeLabel", "Room code", {-80, -30}, {340, 34}, 20, control->RoomIDObject, kMuted);
  control->RoomIDText =
      Label(e, "RoomCodeText", "Fetching...", {-80, 18}, {340, 56}, 40, control->RoomIDObject, kInk, true);
  MakeButton(e, "ShareCode", "Share", {185, 0}, {150, 72}, control->RoomIDObject, kSecondary,
             [control] { control->ShareCode(); });
  control->startButtonPrivate = MakeButton(e, "StartPrivate", "Start match", {0, 390}, {420, 90}, panel, kPrimary,
                                           [control] { control->StartGamePrivate(); });
  control->startHint = Label(e, "StartHint", "", {0, 448}, {620, 30}, 20, panel, kMuted);
  control->CancelButton = MakeButton(e, "CancelPrivate", "Cancel", {0, 500}, {260, 70}, panel, kNeutral, [control] {
                            control->CancelPrivateRoom();
                          })->gameObject();
  control->cancelGameButton = MakeButton(e, "CancelMatch", "Cancel", {0, 480}, {260, 76}, panel, kNeutral, [control] {
                                control->cancelMatching();
                              })->gameObject();
  control->backButton = control->cancelGameButton;
  BackPresses(screen, {control->CancelButton->GetComponent<engine::Button>(),
                       control->cancelGameButton->GetComponent<engine::Button>()});
  GameObject* failPanel = nullptr;
  control->FailedToJoinRoomWindow = Dialog(e, "JoinFailed", {560, 360}, screen, &failPanel, false);
  failPanel->parent()->transform.position = {0, 0};
  Label(e, "JoinFailedText", "Could not join that room. It may be full, closed or gone. Check the code and try again.",
        {0, -50}, {520, 140}, 26, failPanel, kInk);
  BackPresses(control->FailedToJoinRoomWindow,
              {MakeButton(e, "JoinFailedOk", "OK", {0, 110}, {200, 76}, failPanel, kNeutral, [control] {
                control->FailedToJoinRoomWindow->SetActive(false);
                control->CancelWaitingForPlayer();
                control->Hide();
              })});
  control->FailedToJoinRoomWindow->SetActive(false);
  screen->SetActive(false);
}

void RenameDialog(engine::Engine& e, GameObject* root, InitMenuScript* menu) {
  GameObject* panel = nullptr;
  menu->changeDialog = Dialog(e, "RenameDialog", {600, 440}, root, &panel);
  DialogTitle(e, "RenameTitle", "Your name at the table", panel, 32);
  menu->inputNewName = Field(e, "RenameField", "new name", {0, -50}, panel, engine::InputContentType::Standard, 20);
  menu->tooShortText =
      Label(e, "RenameTooShort", "Type a name first.", {0, 20}, {560, 36}, 22, panel, kError)->gameObject();
  menu->tooShortText->SetActive(false);
  MakeButton(e, "RenameOk", "Save", {-120, 130}, {200, 80}, panel, kPrimary, [menu] { menu->changeUserName(); });
  MakeButton(e, "RenameCancel", "Cancel", {120, 130}, {200, 80}, panel, kNeutral,
             [menu] { menu->changeDialog->SetActive(false); });
  menu->changeDialog->SetActive(false);
}

void SignOutDialog(engine::Engine& e, GameObject* root, InitMenuScript* menu) {
  GameObject* panel = nullptr;
  menu->signOutDialog = Dialog(e, "SignOutDialog", {620, 520}, root, &panel);
  Label(e, "SignOutTitle", "Sign out?", {0, -190}, {580, 60}, 32, panel, kInk, true);
  // Left empty because the text is set by the menu before the dialog is shown.
  menu->signOutText = Label(e, "SignOutText", "", {0, -40}, {560, 200}, 26, panel, kInk);
  MakeButton(e, "SignOutConfirm", "Sign out", {-140, 170}, {240, 80}, panel, kNeutral, [menu] {
    // The dialog is hidden before the user is switched, so this handler doesn't touch the menu
    // after that call.
    menu->signOutDialog->SetActive(false);
    menu->switchUser();
  });
  // Cancel has the primary colour here, the reverse of the rename dialog, so staying signed in is
  // the prominent choice.
  MakeButton(e, "SignOutCancel", "Cancel", {140, 170}, {240, 80}, panel, kPrimary,
             [menu] { menu->signOutDialog->SetActive(false); });
  menu->signOutDialog->SetActive(false);
}

/// The back control on the menu itself asks before the game closes; a page has no way to close
/// itself (the browser's tab is its way out), so there the menu takes no back control.
void ExitDialog(engine::Engine& e, GameObject* root) {
  if (!e.platform().CanQuit()) return;
  GameObject* panel = nullptr;
  GameObject* dialog = Dialog(e, "ExitDialog", {560, 360}, root, &panel, false);
  Label(e, "ExitTitle", "Exit?", {0, -110}, {500, 60}, 36, panel, kInk, true);
  Label(e, "ExitText", "Close Ludo Vorlo. Your coins and settings are kept.", {0, -30}, {500, 90}, 26, panel, kMuted);
  MakeButton(e, "ExitConfirm", "Exit", {-120, 100}, {200, 80}, panel, kNeutral, [&e] { e.platform().Quit(); });
  MakeButton(e, "ExitStay", "Stay", {120, 100}, {200, 80}, panel, kPrimary, [dialog] { dialog->SetActive(false); });
  dialog->SetActive(false);
  root->AddComponent<engine::BackHandler>()->onBack.AddListener([dialog] {
    dialog->SetActive(true);
    dialog->SetAsLastSibling();
  });
}

void NoticeDialog(engine::Engine& e, GameObject* root, InitMenuScript* menu) {
  GameObject* panel = nullptr;
  menu->noticeDialog = Dialog(e, "MenuNoticeDialog", {600, 380}, root, &panel, false);
  menu->noticeText = Label(e, "MenuNoticeText", "", {0, -50}, {540, 180}, 28, panel, kInk);
  GameObject* dialog = menu->noticeDialog;
  MakeButton(e, "MenuNoticeOk", "OK", {0, 110}, {200, 80}, panel, kPrimary, [dialog] { dialog->SetActive(false); });
  dialog->SetActive(false);
}

void RateWindow(engine::Engine& e, GameObject* root, InitMenuScript* menu) {
  GameObject* panel = nullptr;
  menu->rateWindow = Dialog(e, "RateWindow", {600, 400}, root, &panel, false);
  Label(e, "RateText", "Enjoying Ludo Vorlo? Rate it in the store, it helps a lot.", {0, -60}, {540, 120}, 28, panel,
        kInk);
  MakeButton(e, "RateOk", "Rate now", {-120, 110}, {220, 80}, panel, kPrimary, [menu] { menu->QuitApp(); });
  MakeButton(e, "RateLater", "Later", {120, 110}, {200, 80}, panel, kNeutral,
             [menu] { menu->rateWindow->SetActive(false); });
  menu->rateWindow->SetActive(false);
}

/// What became of a seat the server took from this player (removed for not playing, or given up
/// while the device was away), once: the notice is cleared as the dialog shows it.
void SeatLostDialog(engine::Engine& e, GameObject* root) {
  auto& gm = state::GameManager::Instance();
  if (gm.seatLostNotice.empty()) return;
  GameObject* panel = nullptr;
  GameObject* dialog = Dialog(e, "SeatLostDialog", {620, 460}, root, &panel);
  DialogTitle(e, "SeatLostTitle", "Your last match", panel, 32);
  Label(e, "SeatLostText", gm.seatLostNotice, {0, -20}, {560, 200}, 26, panel, kInk);
  MakeButton(e, "SeatLostOk", "OK", {0, 150}, {200, 76}, panel, kNeutral, [dialog] { dialog->SetActive(false); });
  engine::Log::Info("Seat lost notice shown: " + gm.seatLostNotice);
  gm.seatLostNotice.clear();
  dialog->SetAsLastSibling();
}

}  // namespace

void BuildMenuScene(engine::Engine& e) {
  GameObject* root = e.CreateObject("MenuScene");
  root->spreadRows = true;  // on a tall screen its rows spread over the whole height
  Panel(e, "Background", {360, 640}, {720, 1280}, root, kBackdrop, "panel");
  auto* menu = root->AddComponent<InitMenuScript>();
  TopBar(e, root, menu);
  auto* title = Label(e, "GameTitle", "Ludo Vorlo", {360, 262}, {680, 110}, 68, root, kInk, true);
  menu->gameTitle = title->gameObject();
  MainButtons(e, root, menu);
  Tables(e, root, menu, nullptr);
  GameObject* coinsPanel = nullptr;
  GameObject* coinsDialog = Dialog(e, "NotEnoughCoinsDialog", {660, 560}, root, &coinsPanel, false);
  auto* coinsText = coinsDialog->AddComponent<NotEnoughCoinsText>();
  coinsText->text =
      Label(e, "NotEnoughCoinsText", NotEnoughCoinsText::TextFor(false), {0, -160}, {600, 160}, 28, coinsPanel, kInk);
  // A way back for a player short of coins: a video pays coins at once.
  VideoRewardRow video = BuildVideoRewardRow(e, "NotEnoughCoinsVideo", {0, 20}, coinsPanel);
  menu->rewardDialogText = video.offer;
  menu->videoRewardText = video.reward;
  menu->videoReward = video.controller;
  MakeButton(e, "NotEnoughCoinsOk", "OK", {0, 190}, {200, 76}, coinsPanel, kNeutral,
             [coinsDialog] { coinsDialog->SetActive(false); });
  coinsDialog->SetActive(false);
  // Back from a table the server did not seat this device at: the dialog says why.
  if (!state::GameManager::Instance().tableRefusal.empty()) coinsDialog->SetActive(true);
  menu->dialog = coinsDialog;
  for (auto& child : root->children())
    if (child->name == "TablesCanvas")
      for (auto& table : child->children())
        if (auto* t = table->GetComponent<economy::SelectedTabluButtonClicked>()) t->dialog = coinsDialog;
  Configuration(e, root, menu, coinsDialog);
  MatchUp(e, root, menu);
  RenameDialog(e, root, menu);
  SignOutDialog(e, root, menu);
  BuildSettings(e, root, menu);
  BuildEditProfile(e, root, menu);
  BuildFriends(e, root, menu);
  BuildInvitationDialog(e, root, menu);
  RateWindow(e, root, menu);
  NoticeDialog(e, root, menu);
  ExitDialog(e, root);
  BuildShop(e, root, menu);
  BuildRedeem(e, root, menu);
  BuildFortuneWheel(e, root, menu);
  coinsText->shop = root->FindChild("ShopWindow");
  coinsDialog->SetAsLastSibling();
  SeatLostDialog(e, root);
}

}  // namespace shell
