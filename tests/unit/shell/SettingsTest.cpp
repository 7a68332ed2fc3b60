// The menu's settings window and profile window, headless.
#include <gtest/gtest.h>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Widgets.h"
#include "services/InMemoryProfileBackend.h"
#include "shell/EditProfileController.h"
#include "shell/SettingsWindowController.h"
#include "state/GameManager.h"

namespace {

using shell::SettingsWindowController;

// The window is built inactive, so all five switches are in place before its Start reads the
// stored settings.
struct SettingsWindow {
  engine::Engine e;
  SettingsWindowController* window = nullptr;
  std::vector<engine::Toggle*> switches;  // sounds, vibrations, notifications, friends, rooms
  SettingsWindow() {
    engine::GameObject* o = e.CreateObject("SettingsWindow");
    o->SetActive(false);
    window = o->AddComponent<SettingsWindowController>();
    // Goes through the addresses of the window's own fields, so each switch is assigned and listed
    // in one pass. The order here fixes the indexes the tests use. The switches are turned on
    // without notifying, so preparing them writes no setting.
    for (auto** field : {&window->Sounds, &window->Vibrations, &window->Notifications, &window->FriendsRequests,
                         &window->PrivateRoomRequests}) {
      *field = e.CreateObject("Switch", o)->AddComponent<engine::Toggle>();
      (*field)->SetIsOnWithoutNotify(true);
      switches.push_back(*field);
    }
  }
  // Activating the object and flushing starts makes the window read the preferences, so a test
  // must store its values before calling this.
  void Open() {
    window->gameObject()->SetActive(true);
    e.FlushStarts();
  }
};

// The stored values run against the key names: 1 means the switch is off, while a missing key or
// another number shows it on.
TEST(Settings, StoredOnesTurnSwitchesOffAndNothingIsWrittenUntilOneChanges) {
  SettingsWindow w;
  w.e.prefs().SetInt("EnableVibrations", 1);
  w.e.prefs().SetInt("EnablePrivateRoomRequestes", 2);  // only a 1 shows a switch off
  w.Open();
  const std::vector<bool> shown = {true, false, true, true, true};
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(w.switches[i]->isOn(), shown[i]) << i;
  // The keys are still missing, so showing the switches did not count as a change by the player.
  EXPECT_FALSE(w.e.prefs().HasKey("EnableSounds"));
  EXPECT_FALSE(w.e.prefs().HasKey("EnableNotifications"));
}

TEST(Settings, EachSwitchStoresOneWhenOffAndSoundsMutesAtOnce) {
  SettingsWindow w;
  w.Open();
  // Listed in the same order as the switches, because the loop pairs the two by index.
  const char* keys[] = {"EnableSounds", "EnableVibrations", "EnableNotifications", "EnableFriendsRequestes",
                        "EnablePrivateRoomRequestes"};
  for (size_t i = 0; i < 5; ++i) {
    w.switches[i]->Click();
    // The fallback of -1 tells a key that was never written from a stored 0.
    EXPECT_EQ(w.e.prefs().GetInt(keys[i], -1), 1) << keys[i];
  }
  EXPECT_EQ(w.e.audio().masterVolume(), 0.0f);
  // The second click turns sounds on again: 0 is stored instead of the key being removed, and the
  // volume returns to full.
  w.switches[0]->Click();
  EXPECT_EQ(w.e.prefs().GetInt("EnableSounds", -1), 0);
  EXPECT_EQ(w.e.audio().masterVolume(), 1.0f);
}

TEST(EditProfile, AChosenAvatarAndNameAreSavedInOneWriteAndShownAtOnceAndNothingWithoutSave) {
  engine::Engine e;
  auto& gm = state::GameManager::Instance();
  // The copy is put back at the end, because the profile set below points to a backend that lives
  // only as long as this test.
  const auto before = gm;
  services::InMemoryProfileBackend backend{"ME"};
  backend.records["ME"] = {{"AvatarIndex", "1"}, {"PlayerName", "Ann"}};
  // The profile works on its own copy of the record, so the backend's record changes only when
  // something is really written to it.
  gm.myPlayerData = std::make_shared<accounts::MyPlayerData>(std::make_shared<services::UserData>(backend.records["ME"]),
                                                             false, &backend);
  gm.nameMy = "Ann";
  gm.facebookAvatar.clear();
  engine::GameObject* o = e.CreateObject("ProfileWindow");
  o->SetActive(false);
  auto* profile = o->AddComponent<shell::EditProfileController>();
  profile->changeName = e.CreateObject("Name", o)->AddComponent<engine::InputField>();
  profile->gridView = e.CreateObject("Grid", o);
  std::vector<engine::Button*> taps;
  // Stands in for the real button factory and keeps each button, so the test can tap avatars by
  // index.
  profile->makeAvatarButton = [&](engine::GameObject* grid, const std::string&) {
    engine::GameObject* b = e.CreateObject("Avatar", grid);
    taps.push_back(b->AddComponent<engine::Button>());
    return std::pair{taps.back(), b->AddComponent<engine::Image>()};
  };
  profile->PlayerNameMain = e.CreateObject("MenuName")->AddComponent<engine::Text>();
  profile->PlayerAvatarMain = e.CreateObject("MenuAvatar")->AddComponent<engine::Image>();
  o->SetActive(true);
  e.FlushStarts();
  // The position in the grid is the avatar's index: tapping button 3 ends up as AvatarIndex 3 in
  // the record.
  ASSERT_EQ(taps.size(), 16u);
  EXPECT_EQ(profile->changeName->text(), "Ann");
  EXPECT_EQ(profile->buttons[1]->color.g, 200) << "the avatar in the profile is shown chosen";
  taps[3]->Click();
  // A green value of 200 marks the chosen avatar and 255 the others, so a tap must also clear the
  // old mark.
  EXPECT_EQ(profile->buttons[1]->color.g, 255);
  EXPECT_EQ(profile->buttons[3]->color.g, 200);
  EXPECT_EQ(backend.records["ME"]["AvatarIndex"], "1") << "nothing is written before Save";
  profile->changeName->SetText("");
  profile->Save();
  EXPECT_EQ(backend.records["ME"]["AvatarIndex"], "3");
  EXPECT_EQ(backend.records["ME"]["PlayerName"], "") << "the window saves an empty name as it is";
  EXPECT_EQ(gm.avatarMy, "avatar:3");
  EXPECT_EQ(profile->PlayerAvatarMain->sprite, "avatar:3");
  EXPECT_FALSE(o->activeSelf());
  gm = before;
}

}  // namespace
