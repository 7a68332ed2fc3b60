#include <gtest/gtest.h>

#include "../matchmaking/FakeServices.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/SecureStore.h"
#include "engine/Widgets.h"
#include "matchmaking/ConnectionLostController.h"
#include "signin/FacebookManager.h"
#include "signin/PlayFabManager.h"
#include "signin/SignInScreen.h"
#include "state/GameManager.h"

namespace {

using state::GameManager;

/// The sign-in scene of one device: managers, a screen with its fields, and the test's backend.
class SignInFlow : public ::testing::Test {
 protected:
  SignInFlow() {
    GameManager::Instance().resetAllData();
    GameManager::Instance().nameMy = "Device name";
    GameManager::Instance().myPlayerData = std::make_shared<accounts::MyPlayerData>();
    accounts::FacebookManager::logged() = true;  // the tests start each sign-in themselves
    for (const char* name : {"LoginSplash", "MenuScene", "GameScene"})
      e.scenes().Register(name, [this, name](engine::Engine&) { loads.push_back(name); });
    auto* dialogRoot = e.CreateObject("ConnectionLost");
    dialogRoot->DontDestroyOnLoad();  // as the sign-in scene keeps it
    lost = dialogRoot->AddComponent<matchmaking::ConnectionLostController>();
    lost->canvas = e.CreateObject("ConnectionLostDialog", dialogRoot);
    lost->canvas->SetActive(false);
    manager =
        e.CreateObject("PlayFabManager")
            ->AddComponent<accounts::PlayFabManager>(accounts::OnlineServices{&rt, &be, nullptr, nullptr, nullptr});
    e.CreateObject("FacebookManager")->AddComponent<accounts::FacebookManager>();
    screen = e.CreateObject("LoginSplash")->AddComponent<accounts::SignInScreen>();
    auto field = [&](const char* name) { return e.CreateObject(name)->AddComponent<engine::InputField>(); };
    auto label = [&](const char* name) { return e.CreateObject(name)->AddComponent<engine::Text>(); };
    screen->regiterEmail = field("RegisterEmail");
    screen->registerPassword = field("RegisterPassword");
    screen->registerNickname = field("RegisterNickname");
    screen->registerInvalidInput = label("RegisterError");
    screen->loginEmail = field("LoginEmail");
    screen->loginPassword = field("LoginPassword");
    screen->loginInvalidEmailorPassword = label("LoginError");
    screen->resetPasswordEmail = field("ResetEmail");
    screen->resetPasswordInformationText = label("ResetInfo");
    e.FlushStarts();
  }
  int Loads(const std::string& name) const { return static_cast<int>(std::count(loads.begin(), loads.end(), name)); }
  void Register(const std::string& email, const std::string& password, const std::string& nick) {
    screen->regiterEmail->SetText(email);
    screen->registerPassword->SetText(password);
    screen->registerNickname->SetText(nick);
    manager->RegisterNewAccountWithID();
  }

  // The services outlive the engine, whose objects still talk to them while it tears down.
  fakes::FakeRealtime rt;
  fakes::FakeBackend be;
  engine::Engine e;
  engine::VirtualClock clock{e};
  accounts::PlayFabManager* manager = nullptr;
  accounts::SignInScreen* screen = nullptr;
  matchmaking::ConnectionLostController* lost = nullptr;
  std::vector<std::string> loads;
};

TEST_F(SignInFlow, ANewGuestGetsItsStartingRecordBeforeTheProfileIsLoadedAndReachesTheMenuInTheLobby) {
  be.deferWrites = true;
  manager->Login();
  // The write of the new record is still on its way: the profile is not read yet.
  EXPECT_TRUE(!GameManager::Instance().myPlayerData || !GameManager::Instance().myPlayerData->hasData());
  be.ReleaseWrites();
  ASSERT_EQ(be.customIds.size(), 1u);
  const std::string id = manager->PlayFabId;
  const auto& record = be.records[id];
  EXPECT_EQ(record.at("Coins"), "2");
  EXPECT_EQ(record.at("LoggedType"), "Guest");
  EXPECT_EQ(record.at("TitleFirstLogin"), "1");
  const std::string name = record.at("PlayerName");
  EXPECT_EQ(name.size(), 11u);
  EXPECT_EQ(name.rfind("Guest", 0), 0u);
  EXPECT_EQ(name.find_first_of("9", 5), std::string::npos);
  // The profile was loaded after the write, so it already holds the starting coins.
  ASSERT_TRUE(GameManager::Instance().myPlayerData);
  EXPECT_EQ(GameManager::Instance().myPlayerData->GetCoins(), 2);
  EXPECT_EQ(rt.connectCalls, 1);
  EXPECT_EQ(e.prefs().GetString("LoggedType"), "Guest");
  // The guest id is a credential: secure store only.
  EXPECT_TRUE(e.secureStore().Get("unique_identifier"));
  EXPECT_FALSE(e.prefs().HasKey("unique_identifier"));
  // The menu waits, without a limit, for the lobby.
  clock.Advance(3.0);
  EXPECT_EQ(Loads("MenuScene"), 0);
  rt.ReachLobby();
  clock.Advance(0.2);
  EXPECT_EQ(Loads("MenuScene"), 1);
}

TEST_F(SignInFlow, AGuestSigningInAgainOnThisDeviceReachesTheSameAccount) {
  manager->Login();
  std::string first = manager->PlayFabId;
  size_t writes = be.writes.size();
  manager->Login();
  EXPECT_EQ(manager->PlayFabId, first);
  ASSERT_EQ(be.customIds.size(), 2u);
  EXPECT_EQ(be.customIds[0], be.customIds[1]);
  EXPECT_EQ(be.customIds[0].size(), 36u);
  // The existing account keeps its record: only the sign-in kind is written again.
  ASSERT_EQ(be.writes.size(), writes + 1);
  EXPECT_EQ(be.writes.back().count("Coins"), 0u);
}

TEST_F(SignInFlow, AGuestIdLeftInThePlainPreferencesIsMovedIntoTheSecureStore) {
  e.prefs().SetString("unique_identifier", "legacy-id");
  be.accounts["legacy-id"] = "OLD";
  manager->Login();
  EXPECT_EQ(manager->PlayFabId, "OLD");
  EXPECT_EQ(e.secureStore().Get("unique_identifier").value_or(""), "legacy-id");
  EXPECT_FALSE(e.prefs().HasKey("unique_identifier"));
}

TEST_F(SignInFlow, RegistrationChecksItsFieldsBeforeAskingTheService) {
  struct Case {
    const char* email;
    const char* password;
    const char* nick;
    const char* refusal;  ///< what the dialog says; nullptr: sent to the service
  };
  const Case cases[] = {
      {"anna@example.com", "12345", "Anna", "the password needs at least 6 characters"},
      {"anna@example.com", "123456", "", "type a name for the table"},
      {"anna@example", "123456", "Anna", "the e-mail address must look like name@example.com"},
      // Capitals are taken as lower case: the account is anna@example.com.
      {" Anna@Example.com", "123456", "Anna", nullptr},
  };
  for (const auto& c : cases) {
    int before = be.registerCalls;
    Register(c.email, c.password, c.nick);
    EXPECT_EQ(be.registerCalls - before, c.refusal ? 0 : 1) << c.email << " " << c.password;
    if (c.refusal) {
      EXPECT_EQ(screen->registerInvalidInput->text, std::string("Invalid input specified: ") + c.refusal + ".");
      EXPECT_TRUE(screen->registerInvalidInput->gameObject()->activeSelf());
    }
  }
  EXPECT_EQ(e.secureStore().Get("email_account").value_or(""), "anna@example.com");
  EXPECT_EQ(be.records[manager->PlayFabId].at("PlayerName"), "Anna");
  EXPECT_EQ(e.prefs().GetString("LoggedType"), "EmailAccount");
  EXPECT_EQ(e.secureStore().Get("password").value_or(""), "123456");
  EXPECT_FALSE(e.prefs().HasKey("password"));
  // The same address again is refused by the service.
  Register("anna@example.com", "123456", "Anna");
  EXPECT_EQ(screen->registerInvalidInput->text, "Email already exists!!");
}

TEST_F(SignInFlow, AStartWithARememberedEmailSignInUsesTheStoredCredentials) {
  be.passwords["bo@example.com"] = "secret1";
  be.accounts["bo@example.com"] = "BO";
  be.records["BO"] = {{"TitleFirstLogin", "1"}, {"Coins", "9"}};  // no name yet
  e.secureStore().Set("email_account", "bo@example.com");
  e.secureStore().Set("password", "secret1");
  e.prefs().SetString("LoggedType", "EmailAccount");
  accounts::FacebookManager::Current()->initSession();
  EXPECT_EQ(manager->PlayFabId, "BO");
  // A record without a name takes the one this device knows.
  EXPECT_EQ(be.records["BO"].at("PlayerName"), "Device name");
  EXPECT_EQ(GameManager::Instance().myPlayerData->GetCoins(), 9);
}

TEST_F(SignInFlow, AfterAPasswordResetTheTypedPasswordWinsAndReplacesTheRememberedOne) {
  // The password was reset elsewhere: this device still remembers the old one.
  be.passwords["bo@example.com"] = "newpass1";
  be.accounts["bo@example.com"] = "BO";
  be.records["BO"] = {{"TitleFirstLogin", "1"}, {"PlayerName", "Bo"}};
  e.secureStore().Set("email_account", "bo@example.com");
  e.secureStore().Set("password", "oldpass1");
  e.prefs().SetString("LoggedType", "EmailAccount");
  accounts::FacebookManager::Current()->initSession();
  EXPECT_TRUE(manager->PlayFabId.empty());
  EXPECT_TRUE(screen->loginInvalidEmailorPassword->gameObject()->activeSelf());

  screen->loginEmail->SetText("bo@example.com");
  screen->loginPassword->SetText("newpass1");
  manager->LoginWithEmailAccount();
  EXPECT_EQ(manager->PlayFabId, "BO");
  EXPECT_FALSE(screen->loginInvalidEmailorPassword->gameObject()->activeSelf());
  EXPECT_EQ(e.secureStore().Get("password").value_or(""), "newpass1");
  EXPECT_FALSE(e.prefs().HasKey("password"));
}

TEST_F(SignInFlow, AWrongPasswordShowsTheErrorAndNothingElse) {
  be.passwords["bo@example.com"] = "secret1";
  screen->loginEmail->SetText("bo@example.com");
  screen->loginPassword->SetText("wrong!");
  manager->LoginWithEmailAccount();
  EXPECT_TRUE(screen->loginInvalidEmailorPassword->gameObject()->activeSelf());
  EXPECT_TRUE(manager->PlayFabId.empty());
  EXPECT_FALSE(e.secureStore().Get("email_account"));
}

TEST_F(SignInFlow, PasswordResetSaysWhetherTheMailWentOut) {
  be.passwords["bo@example.com"] = "secret1";
  screen->resetPasswordEmail->SetText("bo@example.com");
  manager->resetPassword();
  EXPECT_EQ(screen->resetPasswordInformationText->text, "Email sent to your address. Check your inbox");
  screen->resetPasswordEmail->SetText("nobody@example.com");
  manager->resetPassword();
  EXPECT_EQ(screen->resetPasswordInformationText->text, "Account with specified email doesn't exist");
}

TEST_F(SignInFlow, AGuestSignInThatCannotReachTheServiceShowsTheDialogAndTriesAgain) {
  e.prefs().SetString("LoggedType", "Guest");
  be.down = true;
  manager->Login();
  EXPECT_TRUE(lost->shown());
  clock.Advance(5.0);
  EXPECT_GE(be.customIds.size(), 2u);
  EXPECT_TRUE(manager->PlayFabId.empty());
  be.down = false;
  clock.Advance(2.5);
  EXPECT_FALSE(manager->PlayFabId.empty());
  EXPECT_FALSE(lost->shown());
  size_t attempts = be.customIds.size();
  clock.Advance(10.0);
  EXPECT_EQ(be.customIds.size(), attempts);  // no more retries once signed in
}

TEST_F(SignInFlow, AnAnswerThatArrivesAfterTheConnectionDroppedTheManagerIsDropped) {
  // The sign-in's record write is still out when the realtime connection drops: the manager is
  // destroyed and freed, and the backend answers afterwards.
  be.deferWrites = true;
  manager->Login();
  ASSERT_FALSE(be.heldWrites.empty());
  rt.Drop("network");
  clock.Advance(0.1);
  manager = nullptr;
  ASSERT_EQ(accounts::PlayFabManager::Current(), nullptr);
  size_t reads = be.getCalls.size();
  be.ReleaseWrites();
  clock.Advance(1.0);
  // Nothing of the old session goes on: no profile load, no menu.
  EXPECT_EQ(be.getCalls.size(), reads);
  EXPECT_EQ(Loads("MenuScene"), 0);
  EXPECT_EQ(Loads("LoginSplash"), 1);
}

TEST_F(SignInFlow, AConnectionTakenOverByAnotherWindowOfThisDeviceWaitsForThePlayerInsteadOfSigningInAgain) {
  // Two windows of one install: the newer sign-in replaces the older connection ("Replaced"). The
  // older window must not sign in by itself, or the two would take the connection from each other
  // for ever; a lost link still signs in again by itself.
  for (const std::string cause : {"Replaced", "network"}) {
    SCOPED_TRACE(cause);
    if (!accounts::PlayFabManager::Current())
      manager =
          e.CreateObject("PlayFabManager")
              ->AddComponent<accounts::PlayFabManager>(accounts::OnlineServices{&rt, &be, nullptr, nullptr, nullptr});
    manager->Login();
    ASSERT_TRUE(rt.connected);
    rt.Drop(cause);
    clock.Advance(0.1);
    // The sign-in scene again, with new managers, whose start signs in by the remembered kind.
    e.prefs().SetString("LoggedType", "Guest");
    const size_t before = be.customIds.size();
    manager =
        e.CreateObject("PlayFabManager")
            ->AddComponent<accounts::PlayFabManager>(accounts::OnlineServices{&rt, &be, nullptr, nullptr, nullptr});
    ASSERT_EQ(accounts::FacebookManager::Current(), nullptr) << "the session's managers go with the connection";
    e.CreateObject("FacebookManager")->AddComponent<accounts::FacebookManager>();
    e.FlushStarts();
    clock.Advance(1.0);
    if (cause == "Replaced")
      EXPECT_EQ(be.customIds.size(), before) << "the replaced window signed in by itself";
    else
      EXPECT_GT(be.customIds.size(), before) << "a lost link signs in again by itself";
    EXPECT_FALSE(lost->replaced) << "the next start signs in by itself again";
  }
}

// A new device remembers no sign-in kind yet: the dialog's promise to keep trying holds all the same.
TEST_F(SignInFlow, TheFirstGuestSignInOfADeviceWithTheServiceDownTriesAgainUntilItGetsIn) {
  ASSERT_EQ(e.prefs().GetString("LoggedType"), "");
  be.down = true;
  manager->Login();
  EXPECT_TRUE(lost->shown());
  clock.Advance(4.5);
  EXPECT_GE(be.customIds.size(), 3u) << "tried again every 2 s";
  EXPECT_EQ(be.customIds.front(), be.customIds.back()) << "as the same guest each time";
  be.down = false;
  clock.Advance(2.5);
  EXPECT_FALSE(manager->PlayFabId.empty());
  EXPECT_FALSE(lost->shown());
  EXPECT_EQ(e.prefs().GetString("LoggedType"), "Guest");
}

}  // namespace
