#include "shell/scenes/MenuScreens.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "matchmaking/ControlAvatars.h"
#include "shell/InitMenuScript.h"
#include "shell/scenes/ScreenKit.h"
#include "signin/PlayFabManager.h"
#include "social/FacebookFriendsMenu.h"
#include "social/PhotonChatListener.h"
#include "state/GameManager.h"

namespace shell {

using namespace ui;

void BuildFriends(engine::Engine& e, GameObject* root, InitMenuScript* menu) {
  GameObject* panel = nullptr;
  GameObject* screen = Dialog(e, "FriendsScreen", {660, 1080}, root, &panel);
  auto* friends = screen->AddComponent<social::FacebookFriendsMenu>();
  friends->friendsMenu = screen;
  DialogTitle(e, "FriendsTitle", "Friends", panel);
  friends->filterInputField = Field(e, "FriendsFilter", "find a friend by name", {0, -370}, panel,
                                    engine::InputContentType::Standard, 20);
  friends->filterInputField->onValueChanged.AddListener([friends](const std::string&) { friends->FilterFriends(); });
  GameObject* list = e.CreateObject("FriendsList", panel);
  list->transform.position = {0, 40};
  list->transform.size = {620, 720};
  auto* layout = list->AddComponent<engine::LayoutGroup>(engine::LayoutKind::Vertical);
  layout->spacing = 10;
  layout->scrollable = true;
  friends->list = list;
  friends->emptyListText = Label(e, "FriendsEmpty", "", {0, -250}, {580, 90}, 26, panel, kMuted);
  friends->emptyListText->gameObject()->SetActive(false);
  friends->makePlayFabEntry = [&e](GameObject* container) {
    social::FacebookFriendsMenu::Entry entry;
    entry.root = Panel(e, "FriendEntry", {0, 0}, {600, 96}, container, {44, 54, 86, 255}, "button");
    GameObject* avatar = Panel(e, "FriendAvatar", {-250, 0}, {80, 80}, entry.root, {255, 255, 255, 255}, "avatar:0");
    avatar->SetActive(false);  // shown once the friend's picture is known
    entry.avatar = avatar->GetComponent<engine::Image>();
    entry.name = Label(e, "FriendName", "", {-60, -16}, {240, 40}, 26, entry.root, kInk, true);
    entry.name->alignment = engine::TextAlignment::Left;
    entry.statusIndicator = Panel(e, "StatusMarker", {-190, 24}, {18, 18}, entry.root, {150, 150, 150, 255}, "coin")
                                ->GetComponent<engine::Image>();
    entry.statusIndicatorText = Label(e, "StatusText", "", {-100, 24}, {160, 30}, 20, entry.root, kMuted);
    entry.statusIndicatorText->alignment = engine::TextAlignment::Left;
    entry.invite = MakeButton(e, "InviteFriendButton", "Play", {110, 0}, {110, 64}, entry.root, kPrimary, [] {});
    entry.remove = MakeButton(e, "DeleteFriend", "Remove", {232, 0}, {124, 64}, entry.root, kNeutral, [] {});
    return entry;
  };
  // An invitable social friend: picture, name and an invite button; no presence marker.
  friends->makeFacebookEntry = [&e](GameObject* container) {
    social::FacebookFriendsMenu::Entry entry;
    entry.root = Panel(e, "FacebookFriendEntry", {0, 0}, {600, 96}, container, {40, 62, 110, 255}, "button");
    GameObject* avatar = Panel(e, "FriendAvatar", {-250, 0}, {80, 80}, entry.root, {255, 255, 255, 255}, "");
    avatar->SetActive(false);  // shown once the picture has arrived
    entry.avatar = avatar->GetComponent<engine::Image>();
    entry.name = Label(e, "FriendName", "", {-60, 0}, {240, 40}, 26, entry.root, kInk, true);
    entry.name->alignment = engine::TextAlignment::Left;
    entry.invite = MakeButton(e, "InviteFriendButton", "Invite", {170, 0}, {150, 64}, entry.root, kSecondary, [] {});
    return entry;
  };
  BackPresses(screen, {MakeButton(e, "FriendsClose", "Back", {0, 470}, {240, 80}, panel, kNeutral,
                                  [friends] { friends->hideFriends(); })});

  GameObject* confirmPanel = nullptr;
  friends->confirmDialog = Dialog(e, "RemoveFriendDialog", {560, 340}, screen, &confirmPanel, false);
  friends->confirmDialog->transform.position = {0, 0};
  friends->confirmDialogText = Label(e, "RemoveFriendText", "", {0, -60}, {520, 120}, 28, confirmPanel, kInk);
  friends->confirmDialogButton = MakeButton(e, "RemoveFriendYes", "Remove", {-120, 100}, {200, 76}, confirmPanel, kError, [] {});
  GameObject* dialog = friends->confirmDialog;
  MakeButton(e, "RemoveFriendNo", "Keep", {120, 100}, {200, 76}, confirmPanel, kNeutral, [dialog] { dialog->SetActive(false); });
  friends->confirmDialog->SetActive(false);
  // A challenge opens a private room; the invitation goes out once the room has its code.
  friends->onChallenge = [menu](const std::string& id) {
    auto& gm = state::GameManager::Instance();
    gm.challengedFriendID = id;
    gm.inviteFriendActivated = true;
    menu->ShowGameConfiguration(2);
  };
  screen->SetActive(false);
  if (menu->menuCanvas)
    MakeButton(e, "FriendsButton", "Friends", {120, 1180}, {190, 70}, menu->menuCanvas, kSecondary,
               [menu] { menu->showFacebookFriends(); });
}

void BuildInvitationDialog(engine::Engine& e, GameObject* root, InitMenuScript* menu) {
  GameObject* panel = nullptr;
  GameObject* window = Dialog(e, "InvitationDialog", {600, 420}, root, &panel, false);
  auto* invitation = window->AddComponent<social::PhotonChatListener>();
  invitation->text = Label(e, "InvitationText", "", {0, -120}, {560, 80}, 30, panel, kInk, true);
  Label(e, "InvitationStakeLabel", "Stake", {-60, -30}, {160, 44}, 26, panel, kMuted);
  invitation->payoutCoinsText = Label(e, "InvitationStake", "0", {60, -30}, {160, 44}, 30, panel, kInk, true);
  // Both buttons close through hideDialog and differ only in the answer they pass, so accepting
  // and declining share one path.
  invitation->acceptButton = MakeButton(e, "InvitationAccept", "Play", {-130, 110}, {220, 84}, panel, kPrimary,
                                        [invitation] { invitation->hideDialog(social::PhotonChatListener::kAccepted); })
                                 ->gameObject();
  invitation->rejectButton = MakeButton(e, "InvitationDecline", "Not now", {130, 110}, {220, 84}, panel, kNeutral,
                                        [invitation] { invitation->hideDialog("declined"); })
                                 ->gameObject();
  // The manager is looked up at each call instead of being captured, and a missing manager or
  // realtime service counts as not being in a room.
  invitation->inRoom = [] {
    auto* manager = accounts::PlayFabManager::Current();
    return manager && manager->services().realtime && manager->services().realtime->InRoom();
  };
  // Leaving the room and hiding the match-up screen are independent: each is done if its object
  // exists, even when the other is missing.
  invitation->leaveRoom = [] {
    if (auto* manager = accounts::PlayFabManager::Current()) manager->LeaveRoom();
    if (auto* matchUp = matchmaking::ControlAvatars::Current()) matchUp->Hide();
  };
  invitation->joinRoom = [menu](const std::string& room) {
    auto* manager = accounts::PlayFabManager::Current();
    // Returning here keeps the match-up screen closed when nothing could do the joining.
    if (!manager) return;
    // The room name has to be set before join, which takes no argument.
    manager->roomname = room;
    menu->MatchPlayer();
    manager->join();
  };
  invitation->notEnoughCoins = [menu] {
    // The dialog is read from the menu at call time, so it may be assigned after this function has
    // run.
    if (menu->dialog) menu->dialog->SetActive(true);
  };
  window->SetActive(false);
}

}  // namespace shell
