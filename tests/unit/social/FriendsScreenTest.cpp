// The menu's friends screen and invitation dialog, driven the way the session manager drives
// them, against fake services.
#include <gtest/gtest.h>

#include "FakeServices.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Widgets.h"
#include "signin/PlayFabManager.h"
#include "social/FacebookFriendsMenu.h"
#include "social/PhotonChatListener.h"
#include "social/PlayFabFriendScript.h"
#include "state/GameManager.h"

namespace {

using social::FacebookFriendsMenu;

class FriendsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    state::GameManager::Instance().resetAllData();
    state::GameManager::Instance().friendsStatuses.clear();
    manager = e.CreateObject("PlayFabManager")
                  ->AddComponent<accounts::PlayFabManager>(accounts::OnlineServices{&rt, &be, nullptr, nullptr, nullptr});
    screen = e.CreateObject("FriendsScreen")->AddComponent<FacebookFriendsMenu>();
    screen->friendsMenu = screen->gameObject();
    screen->gameObject()->SetActive(false);
    screen->list = e.CreateObject("List", screen->gameObject());
    screen->filterInputField = e.CreateObject("Filter", screen->gameObject())->AddComponent<engine::InputField>();
    screen->confirmDialog = e.CreateObject("Confirm");
    screen->confirmDialog->SetActive(false);
    screen->confirmDialogText = e.CreateObject("ConfirmText")->AddComponent<engine::Text>();
    screen->confirmDialogButton = e.CreateObject("ConfirmYes")->AddComponent<engine::Button>();
    screen->makePlayFabEntry = [this](engine::GameObject* list) {
      FacebookFriendsMenu::Entry entry;
      entry.root = e.CreateObject("Entry", list);
      entry.name = e.CreateObject("FriendName", entry.root)->AddComponent<engine::Text>();
      entry.remove = e.CreateObject("DeleteFriend", entry.root)->AddComponent<engine::Button>();
      entry.invite = e.CreateObject("InviteFriendButton", entry.root)->AddComponent<engine::Button>();
      entry.avatar = e.CreateObject("FriendAvatar", entry.root)->AddComponent<engine::Image>();
      entry.statusIndicator = e.CreateObject("Marker", entry.root)->AddComponent<engine::Image>();
      entry.statusIndicatorText = e.CreateObject("Status", entry.root)->AddComponent<engine::Text>();
      return entry;
    };
    be.current = "ME";
    be.records["ME"] = {};
  }
  void TearDown() override { state::GameManager::Instance().friends = nullptr; }
  engine::Text* Name(size_t i) { return screen->friendsObjects[i]->FindChild("FriendName")->GetComponent<engine::Text>(); }
  engine::Text* Status(size_t i) { return screen->friendsObjects[i]->FindChild("Status")->GetComponent<engine::Text>(); }

  fakes::FakeRealtime rt;
  fakes::FakeBackend be;
  engine::Engine e;
  accounts::PlayFabManager* manager = nullptr;
  FacebookFriendsMenu* screen = nullptr;
};

TEST_F(FriendsScreen, OpeningFetchesTheListAndEachFriendShowsOnceItsNameArrives) {
  be.records["A1"] = {{"PlayerName", "Annabelle Longname"}, {"AvatarIndex", "4"}};
  be.records["B2"] = {{"AvatarIndex", "2"}};  // no name: never shown
  be.friends["ME"] = {"A1", "B2"};
  manager->GetPlayfabFriends();
  EXPECT_TRUE(screen->gameObject()->activeSelf());
  ASSERT_EQ(screen->friendsObjects.size(), 2u);
  EXPECT_TRUE(screen->friendsObjects[0]->activeSelf());
  EXPECT_EQ(Name(0)->text, "Annabelle Longname") << "a name set when it arrives is never cut";
  EXPECT_FALSE(screen->friendsObjects[1]->activeSelf());
  EXPECT_EQ(screen->friendsObjects[0]->FindChild("FriendAvatar")->GetComponent<engine::Image>()->sprite, "avatar:4");
  EXPECT_EQ(state::GameManager::Instance().friendsIDForStatus, (std::vector<std::string>{"A1", "B2"}));
  // Closing drops the entries; nothing is kept for the next opening.
  screen->hideFriends();
  e.Step(0);
  EXPECT_TRUE(screen->friendsObjects.empty());
  EXPECT_FALSE(screen->gameObject()->activeSelf());
}

TEST_F(FriendsScreen, NamesGivenUpFrontAreCutStatusesShowAndTheFilterIgnoresCase) {
  screen->addPlayFabFriends({"A", "B", "C"}, {"Fourteen chars", "Thirteen char", ""});
  EXPECT_EQ(Name(0)->text, "Fourteen cha...");
  EXPECT_EQ(Name(1)->text, "Thirteen char");
  EXPECT_FALSE(screen->friendsObjects[2]->activeSelf());
  struct Step { int status; const char* shown; };
  for (auto s : {Step{2, "Online"}, Step{3, "Online"}, Step{0, "Offline"}}) {
    screen->updateFriendStatus(s.status, "A");
    EXPECT_EQ(Status(0)->text, s.shown) << s.status;
  }
  EXPECT_EQ(screen->friendsObjects[0]->FindChild("Marker")->GetComponent<engine::Image>()->color.r, 220);
  EXPECT_EQ(Status(1)->text, "") << "another friend's status is its own";
  screen->filterInputField->SetText("THIRT");
  screen->FilterFriends();
  EXPECT_FALSE(screen->friendsObjects[0]->activeSelf());
  EXPECT_TRUE(screen->friendsObjects[1]->activeSelf());
  screen->filterInputField->SetText("");
  screen->FilterFriends();
  EXPECT_TRUE(screen->friendsObjects[0]->activeSelf());
  EXPECT_FALSE(screen->friendsObjects[2]->activeSelf()) << "an entry without a name stays hidden";
}

TEST_F(FriendsScreen, AListThatShowsNoOneSaysWhy) {
  screen->emptyListText = e.CreateObject("Empty", screen->gameObject())->AddComponent<engine::Text>();
  screen->addPlayFabFriends({}, {});
  EXPECT_TRUE(screen->emptyListText->gameObject()->activeSelf());
  EXPECT_NE(screen->emptyListText->text.find("No friends yet"), std::string::npos);
  screen->addPlayFabFriends({"A"}, {"Annabelle"});
  EXPECT_FALSE(screen->emptyListText->gameObject()->activeSelf());
  screen->filterInputField->SetText("zed");
  screen->FilterFriends();
  EXPECT_TRUE(screen->emptyListText->gameObject()->activeSelf());
  EXPECT_EQ(screen->emptyListText->text, "No friend's name contains \"zed\".");
  screen->filterInputField->SetText("ann");
  screen->FilterFriends();
  EXPECT_FALSE(screen->emptyListText->gameObject()->activeSelf());
}

TEST_F(FriendsScreen, RemovingAsksFirstThenHidesTheEntryOnlyWhenTheBackendAgrees) {
  be.records["A1"] = {{"PlayerName", "Bob"}};
  be.friends["ME"] = {"A1"};
  manager->GetPlayfabFriends();
  screen->friendsObjects[0]->FindChild("DeleteFriend")->GetComponent<engine::Button>()->Click();
  EXPECT_TRUE(screen->confirmDialog->activeSelf());
  EXPECT_EQ(screen->confirmDialogText->text, "Remove Bob from your friends?");
  EXPECT_EQ(be.friends["ME"].size(), 1u) << "nothing is removed before the confirmation";
  screen->confirmDialogButton->Click();
  EXPECT_TRUE(be.friends["ME"].empty());
  EXPECT_FALSE(screen->friendsObjects[0]->activeSelf());
}

}  // namespace

namespace {

class Invitation : public FriendsScreen {
 protected:
  void SetUp() override {
    FriendsScreen::SetUp();
    dialog = e.CreateObject("InvitationDialog")->AddComponent<social::PhotonChatListener>();
    dialog->gameObject()->SetActive(false);
    dialog->text = e.CreateObject("Text")->AddComponent<engine::Text>();
    dialog->inRoom = [this] { return waiting; };
    dialog->leaveRoom = [this] { ++leaves; };
    dialog->joinRoom = [this](const std::string& room) { joined.push_back(room); };
    dialog->notEnoughCoins = [this] { ++tooFew; };
    manager->PlayFabId = "ME";
    auto& gm = state::GameManager::Instance();
    gm.myPlayerData = std::make_shared<accounts::MyPlayerData>(
        std::make_shared<services::UserData>(services::UserData{{"Coins", "10"}}), false);
  }
  void TearDown() override {
    state::GameManager::Instance().myPlayerData.reset();
    FriendsScreen::TearDown();
  }
  social::PhotonChatListener* dialog = nullptr;
  bool waiting = false;
  int leaves = 0, tooFew = 0;
  std::vector<std::string> joined;
};

TEST_F(Invitation, OnlyAWellFormedInvitationFromSomeoneElseOpensTheDialog) {
  auto& gm = state::GameManager::Instance();
  struct Case {
    const char* sender;
    const char* text;
    int blocked;
    bool shown;
  };
  for (auto c : {Case{"ME", "INVITE_TO_PLAY_PRIVATE;Me;5;12345678", 0, false},
                 Case{"A1", "hello;there;5;12345678", 0, false},
                 Case{"A1", "INVITE_TO_PLAY_PRIVATE;Ann;5", 0, false},
                 Case{"A1", "INVITE_TO_PLAY_PRIVATE;Ann;five;12345678", 0, false},
                 Case{"A1", "INVITE_TO_PLAY_PRIVATE;Ann;5;12345678", 1, false},
                 Case{"A1", "INVITE_TO_PLAY_PRIVATE;Ann;5;12345678", 0, true}}) {
    e.prefs().SetInt("EnablePrivateRoomRequestes", c.blocked);
    dialog->gameObject()->SetActive(false);
    manager->OnPrivateMessage(c.sender, c.text, "A1:ME");
    EXPECT_EQ(dialog->gameObject()->activeSelf(), c.shown) << c.sender << " " << c.text << " " << c.blocked;
  }
  EXPECT_EQ(dialog->text->text, "Ann invite you to private room.");
  EXPECT_EQ(gm.payoutCoins, 5);
  EXPECT_EQ(dialog->roomName, "12345678");
}

TEST_F(Invitation, AcceptingFromAWaitingRoomLeavesFirstAndJoinsOnceBackOnTheMasterServer) {
  auto& gm = state::GameManager::Instance();
  manager->OnPrivateMessage("A1", "INVITE_TO_PLAY_PRIVATE;Ann;5;12345678", "A1:ME");
  waiting = true;
  dialog->hideDialog("accepted");
  EXPECT_EQ(leaves, 1);
  EXPECT_TRUE(joined.empty());
  EXPECT_EQ(gm.type, state::MyGameType::Private);
  EXPECT_TRUE(gm.JoinedByID);
  manager->OnConnectedToMaster();
  manager->OnConnectedToMaster();
  EXPECT_EQ(joined, std::vector<std::string>{"12345678"});
}

TEST_F(Invitation, DecliningChangesNothingAndTooFewCoinsJoinNothing) {
  auto& gm = state::GameManager::Instance();
  gm.type = state::MyGameType::TwoPlayer;
  gm.JoinedByID = false;
  manager->OnPrivateMessage("A1", "INVITE_TO_PLAY_PRIVATE;Ann;5;12345678", "A1:ME");
  dialog->hideDialog("declined");
  EXPECT_FALSE(dialog->gameObject()->activeSelf());
  EXPECT_EQ(gm.type, state::MyGameType::TwoPlayer);
  EXPECT_FALSE(gm.JoinedByID);
  EXPECT_TRUE(joined.empty());
  manager->OnPrivateMessage("A1", "INVITE_TO_PLAY_PRIVATE;Ann;50;87654321", "A1:ME");
  dialog->hideDialog("accepted");
  EXPECT_EQ(tooFew, 1);
  EXPECT_TRUE(joined.empty());
}

}  // namespace
