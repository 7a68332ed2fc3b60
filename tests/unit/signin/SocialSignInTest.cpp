#include <gtest/gtest.h>

#include "../matchmaking/FakeServices.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/RemotePictures.h"
#include "engine/SecureStore.h"
#include "engine/Widgets.h"
#include "matchmaking/ConnectionLostController.h"
#include "services/InMemorySocialSdk.h"
#include "services/net/WebBackend.h"
#include "signin/FacebookManager.h"
#include "signin/PlayFabManager.h"
#include "signin/SignInScreen.h"
#include "social/FacebookFriendsMenu.h"
#include "social/PlayFabFriendScript.h"
#include "state/GameManager.h"

namespace {

using state::GameManager;

/// Records the web backend registrations and sign-ins.
class RecordingWeb : public services::net::WebBackend {
 public:
  struct Call {
    std::string name, email, password;
  };
  // Answers at once with a token, while Login below answers with none. Both record the call first,
  // so an empty list proves that no address or password was handed over.
  void Register(const std::string& name, const std::string& email, const std::string& password,
                std::function<void(std::optional<std::string>)> done) override {
    registered.push_back({name, email, password});
    done(std::string("web-token"));
  }
  void Login(const std::string& email, const std::string& password,
             std::function<void(std::optional<std::string>)> done) override {
    logins.push_back({"", email, password});
    done(std::nullopt);
  }
  void ReedemCoins(const std::string&, std::string, CoinsDone) override {}
  void CheckStatus(const std::string&, int, CoinsDone) override {}
  void Service() override {}
  std::vector<Call> registered, logins;
};

// The player's own picture is requested at size 200. Friends' pictures use 100, which gives a
// different address and so a different key.
const std::string kAdaPicture = services::InMemorySocialSdk::PictureUrl("10001", 200);

/// One device's sign-in scene with the social SDK double, the managers and the menu's parts the
/// social sign-in changes.
class SocialSignIn : public ::testing::Test {
 protected:
  // The order matters: shared state is reset first, the fetcher and log sink are in place before
  // any manager exists, and the managers are created with the services already filled in.
  // FlushStarts comes last, so the start-up code finds the screen and its buttons assigned.
  SocialSignIn() {
    auto& gm = GameManager::Instance();
    gm.resetAllData();
    gm.nameMy = "Device name";
    gm.avatarMy.clear();
    gm.facebookAvatar.clear();
    gm.avatarMyUrl.clear();
    gm.emailID.clear();
    gm.LinkFbAccount = false;
    gm.myPlayerData = std::make_shared<accounts::MyPlayerData>();
    // Each identity holds a name, an address and the ids of its friends. Ada's four friends cover
    // a short name, one too long for the list, one of exactly 13 characters and an empty one.
    sdk.identities["10001"] = {"Ada Tester", "ada@example.test", {"10002", "10003", "10004", "10005"}};
    sdk.identities["10002"] = {"Bo Tester", "bo@example.test", {"10001"}};
    sdk.identities["10003"] = {"Bartholomew Longname", "bart@example.test", {}};
    sdk.identities["10004"] = {"Exactly13Char", "x@example.test", {}};
    sdk.identities["10005"] = {"", "nameless@example.test", {}};
    sdk.nextPick = "10001";
    // Pictures "arrive" at once, as bytes of their own address.
    engine::RemotePictures::Instance().SetFetcher(
        [this](const std::string& url, std::function<void(std::string)> done) {
          // Recording the address and answering in the same call means a picture is already stored
          // when the sign-in goes on, with no clock step needed.
          fetched.push_back(url);
          done(pictureFails ? std::string() : "png:" + url);
        });
    // SetSink hands back the sink it replaces; it is kept so that the destructor can put it back.
    previousSink = engine::Log::SetSink([this](engine::LogLevel, std::string_view line) { log.emplace_back(line); });
    accounts::FacebookManager::logged() = true;  // each test starts the sign-in itself
    // The scenes do nothing but note their name, so a test can count loads without building a real
    // menu or board.
    for (const char* name : {"LoginSplash", "MenuScene", "GameScene"})
      e.scenes().Register(name, [this, name](engine::Engine&) { loads.push_back(name); });
    auto* dialogRoot = e.CreateObject("ConnectionLost");
    lost = dialogRoot->AddComponent<matchmaking::ConnectionLostController>();
    lost->canvas = e.CreateObject("ConnectionLostDialog", dialogRoot);
    lost->canvas->SetActive(false);
    accounts::OnlineServices services{&rt, &be, &web, nullptr, nullptr};
    services.social = &sdk;
    manager = e.CreateObject("PlayFabManager")->AddComponent<accounts::PlayFabManager>(services);
    fb = e.CreateObject("FacebookManager")->AddComponent<accounts::FacebookManager>();
    screen = e.CreateObject("LoginSplash")->AddComponent<accounts::SignInScreen>();
    screen->loginCanvas = e.CreateObject("LoginCanvas");
    screen->splashCanvas = e.CreateObject("SplashCanvas");
    screen->splashCanvas->SetActive(false);
    screen->facebookLoginButton = e.CreateObject("FbLoginButton")->AddComponent<engine::Button>();
    screen->guestLoginButton = e.CreateObject("GuestButton")->AddComponent<engine::Button>();
    e.FlushStarts();
  }
  // The fetcher and the sink both capture this fixture but live in objects that outlast it. They
  // are removed here, before the members they write to are destroyed.
  ~SocialSignIn() override {
    engine::RemotePictures::Instance().SetFetcher({});
    engine::Log::SetSink(previousSink);
  }
  /// The menu's name, avatar and link button, as the menu publishes them.
  void ShowMenu() {
    auto& gm = GameManager::Instance();
    gm.myNameGameObject = e.CreateObject("PlayerName")->AddComponent<engine::Text>();
    gm.myAvatarGameObject = e.CreateObject("PlayerAvatar")->AddComponent<engine::Image>();
    gm.FacebookLinkButton = e.CreateObject("FacebookLinkButton");
  }
  // The engine owns these objects while GameManager keeps plain pointers to them. A test that
  // calls ShowMenu must call this before it ends, or the next test would start with pointers to
  // destroyed objects.
  void HideMenu() {
    auto& gm = GameManager::Instance();
    gm.myNameGameObject = nullptr;
    gm.myAvatarGameObject = nullptr;
    gm.FacebookLinkButton = nullptr;
  }
  bool Logged(const std::string& text) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  bool ButtonsUsable() const {
    return screen->facebookLoginButton->interactable && screen->guestLoginButton->interactable;
  }
  int Loads(const std::string& name) const { return static_cast<int>(std::count(loads.begin(), loads.end(), name)); }
  /// A new start of the app: the managers' start-up runs with the automatic sign-in.
  void Restart() {
    e.Destroy(fb->gameObject());
    clock.Advance(0.02);  // the destroy takes effect at the end of the frame
    // The constructor sets this flag to keep the automatic sign-in from running. Clearing it
    // before the new manager starts is what makes this a fresh start of the app.
    accounts::FacebookManager::logged() = false;
    fb = e.CreateObject("FacebookManager")->AddComponent<accounts::FacebookManager>();
    e.FlushStarts();
    clock.Advance(0.1);
  }

  // The fakes are declared before the engine and so destroyed after it, because the managers
  // inside the engine hold pointers to them. The clock takes the engine by reference and must
  // follow it.
  fakes::FakeRealtime rt;
  fakes::FakeBackend be;
  RecordingWeb web;
  services::InMemorySocialSdk sdk;
  engine::Engine e;
  engine::VirtualClock clock{e};
  // These four point to components owned by the engine. Restart replaces fb, so a copy of the
  // pointer taken before it must not be used afterwards.
  accounts::PlayFabManager* manager = nullptr;
  accounts::FacebookManager* fb = nullptr;
  accounts::SignInScreen* screen = nullptr;
  matchmaking::ConnectionLostController* lost = nullptr;
  std::vector<std::string> loads, log, fetched;
  bool pictureFails = false;
  engine::Log::Sink previousSink;
};

TEST_F(SocialSignIn, AFirstSocialSignInCreatesTheAccountWithTheSocialNamePictureAndFiveCoins) {
  // One call runs the whole chain: SDK login, picture request, backend sign-in with the access
  // token, writes to the new record and loading of the profile.
  fb->FBLoginWithoutLink();
  ASSERT_EQ(sdk.loginPermissions.size(), 1u);
  EXPECT_EQ(sdk.loginPermissions[0], (std::vector<std::string>{"public_profile", "email", "user_friends"}));
  ASSERT_EQ(be.socialTokens.size(), 1u);
  EXPECT_EQ(be.socialTokens[0], "secret-token-of-10001");
  // The lookup with [] would add an empty record for an unknown id; at() then throws on the first
  // missing key, so a missing account still fails the test.
  const auto& record = be.records[manager->PlayFabId];
  EXPECT_EQ(record.at("Coins"), "5");
  // "fb" takes the place of a picture number and marks the avatar as the social picture, whose
  // address is stored separately in PlayerAvatarUrl.
  EXPECT_EQ(record.at("AvatarIndex"), "fb");
  EXPECT_EQ(record.at("PlayerName"), "Ada Tester");
  EXPECT_EQ(record.at("PlayerAvatarUrl"), kAdaPicture);
  EXPECT_EQ(record.at("FacebookID"), "10001");
  EXPECT_EQ(record.at("LoggedType"), "Facebook");
  EXPECT_EQ(record.at("TitleFirstLogin"), "1");
  EXPECT_EQ(e.prefs().GetString("LoggedType"), "Facebook");
  EXPECT_TRUE(fb->LoggedIn);
  EXPECT_TRUE(screen->splashCanvas->activeSelf());
  // The profile is loaded after the writes: name and the downloaded picture are the player's.
  auto& gm = GameManager::Instance();
  ASSERT_TRUE(gm.myPlayerData->hasData());
  EXPECT_EQ(gm.nameMy, "Ada Tester");
  // The avatar fields hold the key under which RemotePictures stores the bytes, not the address
  // itself.
  EXPECT_EQ(gm.facebookAvatar, engine::RemotePictures::KeyFor(kAdaPicture));
  EXPECT_EQ(gm.avatarMy, gm.facebookAvatar);
  EXPECT_NE(engine::RemotePictures::Instance().Bytes(gm.facebookAvatar), nullptr);
  // The web account is this game account's own, made from the signed-in session under the social
  // name: no address or password goes to the web backend.
  ASSERT_FALSE(be.webTokenNames.empty());
  EXPECT_NE(std::find(be.webTokenNames.begin(), be.webTokenNames.end(), "Ada Tester"), be.webTokenNames.end());
  EXPECT_TRUE(web.registered.empty());
  EXPECT_TRUE(web.logins.empty());
  // RecordingWeb::Register would hand out the same text, so this line shows where the token came
  // from only together with the check above that nothing was registered.
  EXPECT_EQ(e.secureStore().Get("token").value_or(""), "web-token");
  // The access token never reaches the log.
  EXPECT_FALSE(Logged("secret-token-of-10001"));
  rt.ReachLobby();
  clock.Advance(0.2);
  EXPECT_EQ(Loads("MenuScene"), 1);
}

TEST_F(SocialSignIn, ALaterSignInKeepsANameChosenInTheGameAndGivesANamelessRecordTheSocialOne) {
  struct Case {
    services::UserData stored;
    std::string name;    // the name the player then has
    std::string avatar;  // and the avatar
  };
  // In the first case the stored name and avatar 3 win over the social ones. In the second the
  // record has no name and avatar "0", so both the name and the picture come from the social
  // identity.
  const Case cases[] = {
      {{{"TitleFirstLogin", "1"}, {"PlayerName", "Renamed"}, {"AvatarIndex", "3"}, {"Coins", "40"}},
       "Renamed",
       "avatar:3"},
      {{{"TitleFirstLogin", "1"}, {"AvatarIndex", "0"}, {"Coins", "40"}},
       "Ada Tester",
       engine::RemotePictures::KeyFor(kAdaPicture)},
  };
  for (const auto& c : cases) {
    // The fake backend finds accounts by "social:" plus the access token. Filling this in
    // beforehand makes the sign-in find FB1 instead of creating an account.
    be.accounts["social:secret-token-of-10001"] = "FB1";
    be.records["FB1"] = c.stored;
    be.writes.clear();
    // Without this the second round would count as already signed in, and FBLoginWithoutLink would
    // start a random match instead.
    fb->LoggedIn = false;
    // Put back so that "Renamed" from the first round cannot carry over into the second.
    GameManager::Instance().nameMy = "Device name";
    fb->FBLoginWithoutLink();
    EXPECT_EQ(manager->PlayFabId, "FB1");
    const auto& record = be.records["FB1"];
    EXPECT_EQ(record.at("PlayerName"), c.name);
    EXPECT_EQ(record.at("Coins"), "40");  // an existing account gets no starting coins
    EXPECT_EQ(record.at("LoggedType"), "Facebook");
    EXPECT_EQ(GameManager::Instance().nameMy, c.name);
    EXPECT_EQ(GameManager::Instance().avatarMy, c.avatar) << c.name;
  }
}

TEST_F(SocialSignIn, LinkingAGuestAddsFiveCoinsTakesTheSocialLookAndHidesTheLinkButton) {
  manager->Login();
  const std::string guest = manager->PlayFabId;
  // A guest starts with 2 coins, so the reward of 5 must give 7, both in the stored record and in
  // the loaded profile.
  ASSERT_EQ(GameManager::Instance().myPlayerData->GetCoins(), 2);
  ShowMenu();
  fb->FBLinkAccount();
  // One link request was made, with its force flag set.
  ASSERT_EQ(be.linkForced, (std::vector<bool>{true}));
  EXPECT_EQ(manager->PlayFabId, guest);  // the same account, now reachable socially
  EXPECT_EQ(be.accounts["social:secret-token-of-10001"], guest);
  const auto& record = be.records[guest];
  EXPECT_EQ(record.at("Coins"), "7");
  EXPECT_EQ(record.at("AvatarIndex"), "fb");
  EXPECT_EQ(record.at("PlayerName"), "Ada Tester");
  EXPECT_EQ(record.at("PlayerAvatarUrl"), kAdaPicture);
  auto& gm = GameManager::Instance();
  EXPECT_EQ(gm.myPlayerData->GetCoins(), 7);
  EXPECT_FALSE(gm.FacebookLinkButton->activeSelf());
  EXPECT_EQ(gm.myNameGameObject->text, "Ada Tester");
  EXPECT_EQ(gm.myAvatarGameObject->sprite, engine::RemotePictures::KeyFor(kAdaPicture));
  EXPECT_EQ(e.prefs().GetString("LoggedType"), "Facebook");
  HideMenu();
}

TEST_F(SocialSignIn, AFailedLinkKeepsTheGuestRememberedAndShowsTheConnectionDialog) {
  manager->Login();
  ShowMenu();
  // The backend goes down only after the guest has signed in, so the link is the step that fails
  // and there is a guest account to protect.
  be.down = true;
  fb->FBLinkAccount();
  EXPECT_TRUE(lost->shown());
  EXPECT_TRUE(Logged("Error linking facebook account: "));
  // The next start must reach the guest's account, not a new social one.
  EXPECT_EQ(e.prefs().GetString("LoggedType"), "Guest");
  EXPECT_TRUE(GameManager::Instance().FacebookLinkButton->activeSelf());
  EXPECT_EQ(GameManager::Instance().myPlayerData->GetCoins(), 2);
  EXPECT_FALSE(fb->LoggedIn);  // the button links again rather than starting a match
  HideMenu();
}

TEST_F(SocialSignIn, CancellingTheLoginMakesBothButtonsUsableAgainAndStoresNothing) {
  std::function<void(std::optional<std::string>)> pick;
  // The chooser keeps the answer callback instead of calling it. That holds the login open, so the
  // buttons can be checked while it is pending.
  sdk.SetIdentityChooser([&](const std::vector<services::SocialIdentityChoice>& list, auto answer) {
    EXPECT_EQ(list.size(), sdk.identities.size());
    pick = answer;
  });
  fb->FBLoginWithoutLink();
  ASSERT_TRUE(pick);
  EXPECT_FALSE(screen->facebookLoginButton->interactable);  // no second login while one is up
  EXPECT_FALSE(screen->guestLoginButton->interactable);
  // An empty choice is how the player cancels; the login ends here, inside this call.
  pick(std::nullopt);
  EXPECT_TRUE(ButtonsUsable());
  EXPECT_TRUE(screen->loginCanvas->activeSelf());
  // The key must be absent, so that the next start does not take the cancelled login for a
  // remembered one.
  EXPECT_FALSE(e.prefs().HasKey("LoggedType"));
  EXPECT_TRUE(be.socialTokens.empty());
  EXPECT_TRUE(sdk.queries.empty());
  EXPECT_FALSE(fb->LoggedIn);
}

TEST_F(SocialSignIn, AFailedPictureRequestSignsNothingInAndBringsTheChoicesBack) {
  sdk.failingQueries = {"picture"};
  fb->FBLoginWithoutLink();
  EXPECT_TRUE(Logged("Error retreiving image: graph request failed"));
  // The picture is requested before the backend sign-in. A failure at that point therefore leaves
  // no account created and no token sent.
  EXPECT_TRUE(be.socialTokens.empty());
  EXPECT_TRUE(screen->loginCanvas->activeSelf());
  EXPECT_TRUE(ButtonsUsable());
}

TEST_F(SocialSignIn, TheSocialButtonOnceSignedInSociallyStartsARandomMatch) {
  fb->FBLoginWithoutLink();
  rt.ReachLobby();
  // Counted after the first sign-in and the lobby, so that only a search started by the second
  // press is measured.
  int searches = rt.joinRandomCalls;
  fb->FBLoginWithoutLink();
  EXPECT_EQ(rt.joinRandomCalls, searches + 1);
  EXPECT_EQ(sdk.loginPermissions.size(), 1u);  // no second login
}

TEST_F(SocialSignIn, AStartAfterASocialSignInSignsInByItselfWhileTheKeptSessionLasts) {
  be.accounts["social:secret-token-of-10002"] = "FB2";
  be.records["FB2"] = {{"TitleFirstLogin", "1"}, {"PlayerName", "Bo"}, {"AvatarIndex", "fb"}, {"Coins", "12"}};
  e.prefs().SetString("LoggedType", "Facebook");
  // The kept session belongs to 10002 while the chooser would pick 10001. Reaching FB2 therefore
  // proves that the session was used and no new login was made.
  sdk.RestoreSession("10002");
  Restart();
  EXPECT_EQ(sdk.activations, 1);
  EXPECT_TRUE(sdk.loginPermissions.empty());  // no login shown
  EXPECT_EQ(manager->PlayFabId, "FB2");
  EXPECT_EQ(GameManager::Instance().facebookIDMy, "10002");
  EXPECT_EQ(GameManager::Instance().myPlayerData->GetCoins(), 12);
  // The web backend's token comes from the signed-in session again.
  EXPECT_FALSE(be.webTokenNames.empty());
}

TEST_F(SocialSignIn, AStartWithoutAWorkingSdkOrAKeptSessionSignsNothingIn) {
  e.prefs().SetString("LoggedType", "Facebook");
  sdk.RestoreSession("10001");
  // A session is kept here, so the failed SDK start is the only thing that can stop the sign-in.
  sdk.initSucceeds = false;
  Restart();
  EXPECT_TRUE(Logged("Failed to Initialize the Facebook SDK"));
  EXPECT_TRUE(be.socialTokens.empty());

  // The kept session has ended: instead of a loading screen for ever, the player chooses again.
  sdk.initSucceeds = true;
  sdk.LogOut();
  // Puts the screen in its loading state, with the choices hidden and the splash shown. The checks
  // after Restart can then pass only if the manager switches it back.
  screen->loginCanvas->SetActive(false);
  screen->splashCanvas->SetActive(true);
  Restart();
  EXPECT_TRUE(be.socialTokens.empty());
  EXPECT_TRUE(screen->loginCanvas->activeSelf());
  EXPECT_FALSE(screen->splashCanvas->activeSelf());
  EXPECT_TRUE(ButtonsUsable());
}

TEST_F(SocialSignIn, TheSocialSignOutForgetsTheSessionAndReturnsToTheSignInScene) {
  fb->FBLoginWithoutLink();
  // Makes sure there is a picture to forget; otherwise the check at the end would pass without the
  // sign-out doing anything.
  ASSERT_FALSE(GameManager::Instance().facebookAvatar.empty());
  fb->FbLogout();
  // The scene change is carried out by the engine's frame, not inside FbLogout, so the clock has
  // to move before the load is counted.
  clock.Advance(0.05);
  EXPECT_EQ(Loads("LoginSplash"), 1);
  EXPECT_TRUE(e.prefs().HasKey("LoggedType"));
  EXPECT_EQ(e.prefs().GetString("LoggedType"), "");
  EXPECT_FALSE(sdk.IsLoggedIn());
  // The next player of this device does not inherit the social picture or address.
  EXPECT_TRUE(GameManager::Instance().facebookAvatar.empty());
  EXPECT_TRUE(GameManager::Instance().emailID.empty());
}

TEST_F(SocialSignIn, TheFriendsScreenOfASocialPlayerListsTheInvitableFriendsWithoutPresence) {
  auto* menu = e.CreateObject("FriendsMenu")->AddComponent<social::FacebookFriendsMenu>();
  menu->friendsMenu = e.CreateObject("FriendsScreen");
  menu->list = e.CreateObject("FriendsList");
  // The factory leaves the avatar hidden and adds no PlayFabFriendScript. A visible avatar later
  // proves that the menu set the picture, and a missing script proves that the menu added no
  // presence marker.
  auto makeEntry = [this](engine::GameObject* list) {
    social::FacebookFriendsMenu::Entry entry;
    entry.root = e.CreateObject("Entry", list);
    entry.name = e.CreateObject("FriendName", entry.root)->AddComponent<engine::Text>();
    entry.invite = e.CreateObject("InviteFriendButton", entry.root)->AddComponent<engine::Button>();
    auto* avatar = e.CreateObject("FriendAvatar", entry.root);
    avatar->SetActive(false);
    entry.avatar = avatar->AddComponent<engine::Image>();
    return entry;
  };
  menu->makeFacebookEntry = makeEntry;
  menu->makePlayFabEntry = makeEntry;
  e.FlushStarts();
  fb->FBLoginWithoutLink();
  // With an empty friends list on the backend, every row that appears must come from the social
  // graph.
  be.friends[manager->PlayFabId] = {};
  manager->GetPlayfabFriends();
  // The count is logged before the nameless friend is dropped: 4 are received and 3 rows are
  // shown.
  EXPECT_TRUE(Logged("Friends Count: 4"));
  // Ada's friends in order; the one without a name is left out.
  ASSERT_EQ(menu->friendsObjects.size(), 3u);
  std::vector<std::string> names;
  for (auto* entry : menu->friendsObjects) {
    names.push_back(entry->FindChild("FriendName")->GetComponent<engine::Text>()->text);
    EXPECT_EQ(entry->GetComponent<social::PlayFabFriendScript>(), nullptr);  // no presence marker
  }
  // A name of 13 characters stays whole. "Bartholomew Longname" has 20, so its first 12, ending in
  // the space, are kept and followed by three dots.
  EXPECT_EQ(names, (std::vector<std::string>{"Bo Tester", "Bartholomew ...", "Exactly13Char"}));
  auto* picture = menu->friendsObjects[0]->FindChild("FriendAvatar");
  EXPECT_TRUE(picture->activeSelf());
  EXPECT_EQ(picture->GetComponent<engine::Image>()->sprite,
            engine::RemotePictures::KeyFor(services::InMemorySocialSdk::PictureUrl("10002", 100)));
  // Inviting only logs the friend's id: the screen stays as it is.
  EXPECT_TRUE(menu->friendsObjects[1]->FindChild("InviteFriendButton")->GetComponent<engine::Button>()->Click());
  EXPECT_TRUE(Logged("Invite friend: 10003"));
  EXPECT_TRUE(menu->friendsMenu->activeSelf());
  // A guest's friends screen asks the social graph nothing.
  menu->hideFriends();
  // The stored LoggedType decides which friends are fetched, even though the social session from
  // earlier in this test is still open.
  e.prefs().SetString("LoggedType", "Guest");
  size_t queries = sdk.queries.size();
  manager->GetPlayfabFriends();
  EXPECT_EQ(sdk.queries.size(), queries);
  EXPECT_TRUE(menu->friendsObjects.empty());
}

}  // namespace
