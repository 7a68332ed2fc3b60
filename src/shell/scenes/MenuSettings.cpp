#include "shell/scenes/MenuScreens.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "shell/ClearPlayerPrefs.h"
#include "shell/EditProfileController.h"
#include "shell/InitMenuScript.h"
#include "shell/SettingsWindowController.h"
#include "shell/scenes/ScreenKit.h"

namespace shell {

using namespace ui;

namespace {
/// Writes "On" or "Off" on a settings switch, whatever changed it.
class OnOffText : public engine::Component {
 public:
  OnOffText(engine::Toggle* toggle, engine::Text* text) : toggle(toggle), text(text) {}
  // The label is polled on each update instead of following a change event, so values set through
  // SetIsOnWithoutNotify show up too.
  void Awake() override { SetUpdating(true); }
  void Update() override { text->text = toggle->isOn() ? "On" : "Off"; }

 private:
  engine::Toggle* toggle;
  engine::Text* text;
};
/// The menu's tools under the switches: a screenshot, a restart, the reset of this device's
/// settings (with its question) and, for a social sign-in, its sign-out.
void MenuTools(engine::Engine& e, GameObject* root, GameObject* panel, InitMenuScript* menu,
               SettingsWindowController* settings) {
  menu->screenshotNotice = Label(e, "SettingsNotice", "", {0, 310}, {560, 60}, 20, panel, kMuted);
  menu->screenshotNotice->gameObject()->SetActive(false);
  MakeButton(e, "ScreenshotButton", "Screenshot", {-140, 135}, {250, 76}, panel, kSecondary,
             [menu] { menu->TakeScreenshot(); });
  MakeButton(e, "RestartButton", "Restart game", {140, 135}, {250, 76}, panel, kSecondary, [menu] { menu->Restart(); });
  auto* reset = panel->AddComponent<ClearPlayerPrefs>();
  reset->notice = menu->screenshotNotice;
  reset->cleared = [settings] {
    for (auto* t : {settings->Sounds, settings->Vibrations, settings->Notifications, settings->FriendsRequests,
                    settings->PrivateRoomRequests})
      if (t) t->SetIsOnWithoutNotify(true);
  };
  MakeButton(e, "ClearPrefsButton", "Clear settings", {-140, 230}, {250, 76}, panel, kNeutral,
             [reset] { reset->clear(); });
  menu->FacebookLogoutButton = MakeButton(e, "FacebookLogoutButton", "Log out of Facebook", {140, 230}, {250, 76},
                                          panel, {59, 89, 152, 255}, [menu] { menu->LinkToFacebook(); })
                                   ->gameObject();
  GameObject* askPanel = nullptr;
  reset->confirmDialog = Dialog(e, "ClearPrefsDialog", {620, 560}, root, &askPanel);
  DialogTitle(e, "ClearPrefsTitle", "Clear settings?", askPanel, 32);
  reset->question = Label(e, "ClearPrefsText", "", {0, -40}, {570, 260}, 24, askPanel, kInk);
  MakeButton(e, "ClearPrefsConfirm", "Clear", {-140, 200}, {240, 80}, askPanel, kNeutral,
             [reset] { reset->ConfirmClear(); });
  BackPresses(reset->confirmDialog, {MakeButton(e, "ClearPrefsCancel", "Cancel", {140, 200}, {240, 80}, askPanel,
                                                kPrimary, [reset] { reset->Cancel(); })});
  reset->confirmDialog->SetActive(false);
}

}  // namespace

void BuildSettings(engine::Engine& e, GameObject* root, InitMenuScript* menu) {
  GameObject* panel = nullptr;
  GameObject* window = Dialog(e, "SettingsWindow", {600, 1080}, root, &panel);
  DialogTitle(e, "SettingsTitle", "Settings", panel);
  auto* settings = window->AddComponent<SettingsWindowController>();
  // Ties a switch's object name and caption to the address of the controller field that receives
  // it, so one loop can fill all five.
  struct Row {
    const char* name;
    const char* label;
    engine::Toggle** field;
  };
  const Row rows[] = {{"SoundsSwitch", "Sounds", &settings->Sounds},
                      {"VibrationsSwitch", "Vibrations", &settings->Vibrations},
                      {"NotificationsSwitch", "Notifications", &settings->Notifications},
                      {"FriendsRequestsSwitch", "Friend requests", &settings->FriendsRequests},
                      {"PrivateRoomRequestsSwitch", "Room invitations", &settings->PrivateRoomRequests}};
  // Positive y is lower on the screen: the rows land at -330, -240, -150, -60 and 30, just above
  // the tool buttons at 135.
  float y = -330;
  for (const auto& row : rows) {
    Label(e, std::string(row.name) + "Text", row.label, {-110, y}, {320, 50}, 28, panel, kInk)->alignment =
        engine::TextAlignment::Left;
    *row.field = Switch(e, row.name, "On", {170, y}, panel);
    (*row.field)->SetIsOnWithoutNotify(true);  // laid out on; the stored values turn switches off
    GameObject* look = (*row.field)->gameObject();
    // Relies on Switch naming its text child after the switch, such as "SoundsSwitchLabel"; the
    // name must change in both places together.
    look->AddComponent<OnOffText>(*row.field, look->FindChild(std::string(row.name) + "Label")->GetComponent<engine::Text>());
    y += 90;
  }
  MenuTools(e, root, panel, menu, settings);
  MakeButton(e, "SettingsClose", "Close", {0, 460}, {240, 80}, panel, kNeutral, [window] { window->SetActive(false); });
  window->SetActive(false);
  // Without a menu canvas no opening button is made, and the window stays hidden.
  if (auto* bar = menu->menuCanvas)
    MakeButton(e, "SettingsButton", "Settings", {600, 1180}, {190, 70}, bar, kNeutral, [window] { window->SetActive(true); });
}

void BuildEditProfile(engine::Engine& e, GameObject* root, InitMenuScript* menu) {
  GameObject* panel = nullptr;
  GameObject* window = Dialog(e, "ProfileWindow", {660, 1000}, root, &panel);
  DialogTitle(e, "ProfileTitle", "Your profile", panel);
  auto* profile = window->AddComponent<EditProfileController>();
  Label(e, "ProfileNameLabel", "Name", {0, -370}, {600, 36}, 24, panel, kMuted);
  profile->changeName = Field(e, "ProfileNameField", "your name", {0, -310}, panel, engine::InputContentType::Standard, 20);
  Label(e, "ProfileAvatarLabel", "Picture", {0, -240}, {600, 36}, 24, panel, kMuted);
  GameObject* grid = e.CreateObject("ProfileAvatars", panel);
  grid->transform.position = {0, 40};
  grid->transform.size = {600, 500};
  auto* layout = grid->AddComponent<engine::LayoutGroup>(engine::LayoutKind::Grid);
  // Four cells of 130 with three gaps of 12 take 556 of the grid's 600 width; further rows are
  // reached by scrolling.
  layout->columns = 4;
  layout->cellSize = {130, 112};
  layout->spacing = 12;
  layout->scrollable = true;
  profile->gridView = grid;
  // Builds one choice on the controller's request and returns its button with the frame's image,
  // not the picture's. The 96 picture leaves a border of 8 inside the 112 frame. The engine is
  // captured by reference and has to outlive the controller.
  profile->makeAvatarButton = [&e](GameObject* container, const std::string& sprite) {
    GameObject* frame = Panel(e, "AvatarChoice", {0, 0}, {112, 112}, container, {255, 255, 255, 255}, "avatar_frame");
    Panel(e, "Picture", {0, 0}, {96, 96}, frame, {255, 255, 255, 255}, sprite);
    return std::pair{frame->AddComponent<engine::Button>(), frame->GetComponent<engine::Image>()};
  };
  // The controller gets the top bar's own name and avatar widgets, so it can update them without
  // knowing the menu.
  profile->PlayerNameMain = menu->playerName;
  profile->PlayerAvatarMain = menu->playerAvatar;
  MakeButton(e, "ProfileSave", "Save", {-130, 400}, {220, 84}, panel, kPrimary, [profile] { profile->Save(); });
  // Cancel only hides the window; nothing is passed to the controller.
  MakeButton(e, "ProfileClose", "Cancel", {130, 400}, {220, 84}, panel, kNeutral, [window] { window->SetActive(false); });
  window->SetActive(false);
  // The avatar is a plain image until here, so it gets a button component of its own. A menu
  // without an avatar gets no way to open this window from here.
  if (menu->playerAvatar)
    menu->playerAvatar->gameObject()->AddComponent<engine::Button>()->onClick.AddListener([window] {
      window->SetActive(true);
    });
}

}  // namespace shell
