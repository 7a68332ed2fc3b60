// The menu's screenshot, restart, social sign-out and settings reset, against the session's
// managers over the service doubles.
#include <gtest/gtest.h>

#include <algorithm>

#include "../matchmaking/FakeServices.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/PlayerPrefs.h"
#include "engine/SecureStore.h"
#include "engine/Widgets.h"
#include "shell/ClearPlayerPrefs.h"
#include "shell/InitMenuScript.h"
#include "shell/scenes/AdOverlay.h"
#include "signin/FacebookManager.h"
#include "signin/PlayFabManager.h"
#include "state/GameManager.h"

namespace {

/// A signed-in session on the menu: the managers, a connected realtime client and what this
/// device remembers.
class MenuSession : public ::testing::Test {
 protected:
  // Builds a running session in dependency order: shared state first, then scenes, managers, menu,
  // connection and at last the stored values that the tests expect to survive.
  MenuSession() {
    // GameManager is a single instance for the whole test program, so whatever an earlier test
    // left in it is cleared before the managers are created.
    state::GameManager::Instance().resetAllData();
    state::GameManager::Instance().myPlayerData = std::make_shared<accounts::MyPlayerData>();
    // The flag is static and is set to true here, so the restart test can find it false only if
    // the restart itself cleared it.
    accounts::FacebookManager::logged() = true;
    // The loaders only note the scene's name, so a test can count loads without building a real
    // scene.
    for (const char* name : {"LoginSplash", "MenuScene"})
      e.scenes().Register(name, [this, name](engine::Engine&) { loads.push_back(name); });
    manager =
        e.CreateObject("PlayFabManager")
            ->AddComponent<accounts::PlayFabManager>(accounts::OnlineServices{&rt, &be, nullptr, nullptr, nullptr});
    e.CreateObject("FacebookManager")->AddComponent<accounts::FacebookManager>();
    menu = e.CreateObject("MenuScene")->AddComponent<shell::InitMenuScript>();
    menu->screenshotNotice = e.CreateObject("Notice")->AddComponent<engine::Text>();
    e.FlushStarts();
    rt.ConnectWithToken("player", "token");
    e.prefs().SetString("LoggedType", "EmailAccount");
    e.prefs().SetInt("GamesPlayed", 5);
    e.secureStore().Set("email", "ada@example.test");
  }
  int Loads(const std::string& name) const { return static_cast<int>(std::count(loads.begin(), loads.end(), name)); }

  // Members are destroyed in reverse order, so the clock goes before the engine it refers to, and
  // the engine's objects go before the fakes they hold pointers to. Keep this order when adding
  // members.
  fakes::FakeRealtime rt;
  fakes::FakeBackend be;
  engine::Engine e;
  engine::VirtualClock clock{e};
  // The engine owns the component. A restart takes the manager away, so the tests ask
  // PlayFabManager::Current() afterwards instead of using this pointer.
  accounts::PlayFabManager* manager = nullptr;
  shell::InitMenuScript* menu = nullptr;
  std::vector<std::string> loads;
};

TEST_F(MenuSession, RestartEndsTheSessionAndReloadsTheFirstSceneKeepingWhatIsRemembered) {
  menu->Restart();
  // Frames have to pass before the checks, so that work the restart leaves for a later frame is
  // done by then.
  clock.Frames(2);
  // The count is exact, so a restart that loaded the scene twice would fail here too.
  EXPECT_EQ(Loads("LoginSplash"), 1);
  EXPECT_FALSE(rt.IsConnected()) << "the connection is made anew by the next sign-in";
  EXPECT_EQ(accounts::PlayFabManager::Current(), nullptr);
  EXPECT_EQ(accounts::FacebookManager::Current(), nullptr);
  EXPECT_FALSE(accounts::FacebookManager::logged()) << "the reloaded scene signs in automatically";
  // The automatic sign-in finds what it needs.
  EXPECT_EQ(e.prefs().GetString("LoggedType"), "EmailAccount");
  // A value unrelated to signing in shows that the restart does not wipe the preferences as a
  // whole.
  EXPECT_EQ(e.prefs().GetInt("GamesPlayed"), 5);
  EXPECT_EQ(e.secureStore().Get("email").value_or(""), "ada@example.test");
}

TEST_F(MenuSession, TheSocialSignOutForgetsOnlyTheSignInKindAndReturnsToTheFirstScene) {
  // Replaces the EmailAccount set by the fixture, so the sign-out starts from a Facebook session.
  e.prefs().SetString("LoggedType", "Facebook");
  menu->LinkToFacebook();
  clock.Frames(2);
  EXPECT_EQ(Loads("LoginSplash"), 1);
  // The key stays with an empty value instead of being deleted. GetString returns an empty string
  // for a missing key as well, so both checks are needed to pin this down.
  EXPECT_TRUE(e.prefs().HasKey("LoggedType"));
  EXPECT_EQ(e.prefs().GetString("LoggedType"), "");
  EXPECT_EQ(e.prefs().GetInt("GamesPlayed"), 5);
}

/// A window's platform: the capture succeeds.
struct Window : engine::Platform {
  // Records the path as the default platform does, but answers true where the default one reports
  // a failure.
  bool CaptureScreenshot(const std::string& path) override {
    screenshots.push_back(path);
    return true;
  }
};

TEST(MenuScreenshot, GoesToTheDataFolderUnderItsNameAndSaysWhatHappened) {
  for (bool window : {true, false}) {
    engine::Engine e;
    if (window) e.SetPlatform(std::make_unique<Window>());
    e.platform().storageDir = "/data/ludo";
    auto* menu = e.CreateObject("MenuScene")->AddComponent<shell::InitMenuScript>();
    menu->screenshotNotice = e.CreateObject("Notice")->AddComponent<engine::Text>();
    menu->screenshotNotice->gameObject()->SetActive(false);
    menu->TakeScreenshot();
    ASSERT_EQ(e.platform().screenshots, std::vector<std::string>{"/data/ludo/TestScreenshot.png"});
    EXPECT_TRUE(menu->screenshotNotice->gameObject()->activeSelf());
    EXPECT_EQ(menu->screenshotNotice->text.find(window ? "Screenshot saved as TestScreenshot.png in /data/ludo"
                                                       : "Could not save a screenshot"),
              0u)
        << menu->screenshotNotice->text;
  }
}

// Follows the reset through its calls: clear only opens the question, Cancel closes it with
// everything kept, and ConfirmClear deletes the preferences and reports back.
TEST(MenuSettingsReset, AsksFirstSaysWhatGoesAndDeletesOnlyOnConfirmation) {
  engine::Engine e;
  auto* reset = e.CreateObject("Settings")->AddComponent<shell::ClearPlayerPrefs>();
  reset->confirmDialog = e.CreateObject("ClearPrefsDialog");
  reset->confirmDialog->SetActive(false);
  reset->question = e.CreateObject("ClearPrefsText")->AddComponent<engine::Text>();
  int cleared = 0;
  // Counts the reports. It must be 1 at the end of both rounds, so the cancelled round may not
  // report anything.
  reset->cleared = [&] { ++cleared; };
  e.prefs().SetInt("EnableSounds", 1);
  e.prefs().SetString("LoggedType", "Guest");
  // This goes to the secure store, which is separate from the preferences and must come through
  // the reset untouched.
  e.secureStore().Set("unique_identifier", "the-guest-id");

  reset->clear();
  EXPECT_TRUE(reset->confirmDialog->activeSelf());
  // Looks for key phrases only, so the rest of the question can be reworded without breaking the
  // test.
  for (const char* says : {"sound", "how you signed in", "account, coins and packs stay"})
    EXPECT_NE(reset->question->text.find(says), std::string::npos) << says;
  EXPECT_TRUE(e.prefs().HasKey("LoggedType")) << "nothing goes while the player decides";
  reset->Cancel();
  EXPECT_FALSE(reset->confirmDialog->activeSelf());
  EXPECT_TRUE(e.prefs().HasKey("EnableSounds"));

  reset->clear();
  reset->ConfirmClear();
  EXPECT_FALSE(reset->confirmDialog->activeSelf());
  EXPECT_FALSE(e.prefs().HasKey("EnableSounds"));
  EXPECT_FALSE(e.prefs().HasKey("LoggedType"));
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(e.secureStore().Get("unique_identifier").value_or(""), "the-guest-id") << "the guest can sign in again";

  // Without its question there is no reset.
  reset->confirmDialog = nullptr;
  // The confirmed reset has already removed the earlier keys, so a fresh one is needed to show
  // that this call deletes nothing.
  e.prefs().SetInt("GamesPlayed", 3);
  reset->clear();
  EXPECT_TRUE(e.prefs().HasKey("GamesPlayed"));
}

TEST(MenuRewardTexts, TheMenuShowsTheVideosReward) {
  engine::Engine e;
  auto* menu = e.CreateObject("MenuScene")->AddComponent<shell::InitMenuScript>();
  menu->videoRewardText = e.CreateObject("VideoReward")->AddComponent<engine::Text>();
  menu->rewardDialogText = e.CreateObject("RewardDialog")->AddComponent<engine::Text>();
  // The reward texts are filled in when the menu starts, so both labels must be attached before
  // this call.
  e.FlushStarts();
  EXPECT_EQ(menu->videoRewardText->text, "+2");
  EXPECT_EQ(menu->rewardDialogText->text, "1 Video = 2 Coins");
}

}  // namespace

namespace {

TEST(VideoWindow, PaysOnlyWhenClosedAfterTheVideoPlayedToItsEnd) {
  engine::Engine e;
  engine::VirtualClock clock{e};
  auto* overlay = shell::AdOverlay::Install(e);
  // Holds one entry for each answer the window gives, so the tests check how many answers came as
  // well as their values.
  std::vector<bool> closes;
  auto record = [&](bool completed) { closes.push_back(completed); };
  auto countdown = [&] { return e.Find("RewardedVideoCountdown")->GetComponent<engine::Text>()->text; };

  overlay->ShowRewardedVideo(5, record);
  // After 2.1 of 5 seconds 2.9 are left, which the countdown shows rounded up as 3. The rfind call
  // with position 0 tests for a prefix.
  clock.Advance(2.1);
  EXPECT_EQ(countdown().rfind("Reward in 3 s", 0), 0u) << countdown();
  overlay->VideoCloseTapped();  // "Skip"
  EXPECT_EQ(closes, std::vector<bool>{false});
  EXPECT_FALSE(overlay->videoPanel->activeSelf());

  // The same overlay is used again, so the skipped round must not leave its countdown or its
  // result behind.
  overlay->ShowRewardedVideo(5, record);
  // 5.2 seconds is past the video's 5, so the close that follows reports true.
  clock.Advance(5.2);
  EXPECT_EQ(countdown().rfind("Reward earned", 0), 0u) << countdown();
  overlay->VideoCloseTapped();
  overlay->VideoCloseTapped();  // a second tap on a closed window does nothing
  EXPECT_EQ(closes, (std::vector<bool>{false, true}));

  overlay->ShowRewardedVideo(5, record);
  overlay->HideRewardedVideo();  // the ad was destroyed: no answer
  // Six seconds would be enough to finish the video, so an ad still running behind the hidden
  // window could show itself as a third answer.
  clock.Advance(6);
  EXPECT_EQ(closes.size(), 2u);
}

}  // namespace
