// The coin redemption screen as the menu builds it, against a web backend the test answers.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "FakeWebBackend.h"
#include "accounts/MyPlayerData.h"
#include "economy/ApiRequestManager.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Widgets.h"
#include "services/InMemoryProfileBackend.h"
#include "shell/InitMenuScript.h"
#include "shell/scenes/MenuScreens.h"
#include "state/GameManager.h"

namespace {

using accounts::MyPlayerData;
using state::GameManager;

// The menu's builder creates the screen, and the session hook points it at a fake web backend that
// holds each call until the test answers. Profile writes would go to a separate in-memory backend,
// so a test can prove that none were made.
class Redeem : public ::testing::Test {
 protected:
  Redeem() {
    GameManager::Instance().resetAllData();
    // The fixture and the profile share this record, so a change made through it is at once what
    // the game reads, without a profile write.
    record = std::make_shared<services::UserData>(services::UserData{{"Coins", "5000"}, {"PlayerName", "Ann"}});
    GameManager::Instance().myPlayerData = std::make_shared<MyPlayerData>(record, false, &profiles);
    // Any guest login would keep the menu from opening the screen at all.
    e.prefs().SetString("LoggedType", "EmailAccount");
    GameObject* root = e.CreateObject("MenuScene");
    menu = root->AddComponent<shell::InitMenuScript>();
    shell::BuildRedeem(e, root, menu);
    screen = menu->reedeemCanvas->GetComponent<economy::ApiRequestManager>();
    // Built anew on each call, so a change to playerID or accepted takes effect without rewiring
    // the screen.
    screen->session = [this] { return economy::RedeemSession{&web, "web-token", playerID, accepted}; };
    e.FlushStarts();
  }
  using GameObject = engine::GameObject;

  void SetCoins(int coins) { (*record)["Coins"] = std::to_string(coins); }
  void Open() {
    // Closing first makes each call a real opening, and going through the menu's handler keeps its
    // guest check in play.
    menu->reedeemCanvas->SetActive(false);
    menu->OnClickRedeem();
  }
  /// Types into a field and leaves it, as a player would.
  static void Type(engine::InputField* field, const std::string& text) {
    // Two stages of checks hang on these calls: setting the text compares the amount with the
    // balance, and ending the edit checks the minimum and the account number's length.
    field->SetText(text);
    field->EndEdit();
  }
  void FillValidForm() {
    // Valid by every rule: at least 2000, below the starting balance of 5000, and a number of 11
    // digits.
    Type(screen->coinsField, "2500");
    screen->accountTypeDropDown->SetValue(1);
    Type(screen->accountNumberField, "03001234567");
    Type(screen->accountTitlefield, "Ann Example");
  }
  /// Which of the screen's views are up, as one text: form, error, loading, pending, success.
  std::string Shown() const {
    std::string s;
    auto add = [&s](GameObject* o, const char* name) {
      if (o->activeSelf()) s += s.empty() ? name : std::string(" ") + name;
    };
    // The order of these calls fixes the order of the names, so a form with an error over it reads
    // "form error".
    add(screen->withdrawlPanel, "form");
    add(screen->errorPanel, "error");
    add(screen->loadingPanel, "loading");
    add(screen->pendingWithDrawlPanel, "pending");
    add(screen->successPanel, "success");
    return s;
  }

  // The backends are declared before the engine and so outlive it and the screen that points at
  // them.
  services::InMemoryProfileBackend profiles{"ANN"};
  fakes::FakeWebBackend web;
  engine::Engine e;
  engine::VirtualClock clock{e};
  std::string playerID = "P-ANN";
  // The session's accepted request ids: a fresh session for every test.
  std::shared_ptr<std::map<std::string, int>> accepted = std::make_shared<std::map<std::string, int>>();
  std::shared_ptr<services::UserData> record;
  shell::InitMenuScript* menu = nullptr;
  economy::ApiRequestManager* screen = nullptr;
};

TEST_F(Redeem, TheFormChecksTheAmountAgainstTheMinimumAndTheBalanceAndTheAccountNumberAgainstItsLength) {
  struct Case {
    int balance;
    const char* field;  // "coins" or "number"
    const char* typed;
    bool leave;  // editing ends after typing
    const char* kept;
    bool error;
  };
  // An amount is kept when it is at least 2000 and strictly below the balance: of 5000 coins, 4999
  // may go but 5000 may not. Too much is emptied during typing without an error; too little is
  // emptied on leaving, with one.
  const Case cases[] = {
      {5000, "coins", "1999", true, "", true},       // below the minimum
      {2001, "coins", "2000", true, "2000", false},  // the minimum, just below the balance
      {2000, "coins", "2000", false, "", false},     // the whole balance: emptied while typing
      {5000, "coins", "5000", false, "", false},       {5000, "coins", "4999", true, "4999", false},
      {5000, "coins", "-2500", true, "", true},  // a negative amount is below the minimum too
      {5000, "coins", "-", true, "-", false},    // not a number: left as it is
      {5000, "number", "0300123456", true, "", false}, {5000, "number", "03001234567", true, "03001234567", false},
  };
  for (const auto& c : cases) {
    SetCoins(c.balance);
    Open();
    ASSERT_EQ(Shown(), "form");
    auto* field = std::string(c.field) == "coins" ? screen->coinsField : screen->accountNumberField;
    field->SetText("");
    field->SetText(c.typed);
    if (c.leave) field->EndEdit();
    EXPECT_EQ(field->text(), c.kept) << c.typed << " with a balance of " << c.balance;
    EXPECT_EQ(screen->errorPanel->activeSelf(), c.error) << c.typed;
    // A short account number brings up the same text as an amount below the minimum.
    if (c.error) {
      EXPECT_EQ(screen->errorText->text, economy::ApiRequestManager::kMinimumText);
    }
    // Lowered by hand, so the next case's check for a plain form is not upset by this one's error.
    screen->errorPanel->SetActive(false);
  }
  EXPECT_TRUE(web.calls.empty());
}

TEST_F(Redeem, TheCoinsLeaveTheProfileOnlyWhenTheBackendAcceptsAndTheIdIsRememberedForTheNextOpening) {
  Open();
  FillValidForm();
  screen->SendDataToAPI();
  ASSERT_EQ(web.calls.size(), 1u);
  EXPECT_EQ(web.calls[0].path, "reedemCoins");
  EXPECT_EQ(web.calls[0].token, "web-token");
  EXPECT_EQ(Shown(), "loading");
  EXPECT_TRUE(profiles.writes.empty()) << "nothing is written before the backend answers";

  auto body = boost::json::parse(web.calls[0].body).as_object();
  // The parsed object keeps the order of the text, so this comparison pins both the spelling and
  // the order of the members, odd spellings included.
  std::vector<std::string> members;
  for (const auto& m : body) members.emplace_back(m.key());
  EXPECT_EQ(members,
            (std::vector<std::string>{"id", "playerName", "playerID", "timeSpan", "coins", "accountNumber",
                                      "accounttype", "bankAccoutName", "accountTitle", "time", "status", "detail"}));
  EXPECT_EQ(body.at("id").as_int64(), 0);
  EXPECT_EQ(body.at("playerName").as_string(), "Ann");
  EXPECT_EQ(body.at("playerID").as_string(), playerID);
  EXPECT_EQ(body.at("timeSpan").as_int64(), 1);
  EXPECT_EQ(body.at("coins").as_int64(), 2500);
  EXPECT_EQ(body.at("accountNumber").as_string(), "03001234567");
  EXPECT_EQ(body.at("accounttype").as_string(), "easyPaise");
  EXPECT_EQ(body.at("bankAccoutName").as_string(), "easyPaise");
  EXPECT_EQ(body.at("accountTitle").as_string(), "Ann Example");
  EXPECT_EQ(body.at("status").as_string(), "");
  EXPECT_EQ(body.at("detail").as_string(), "");
  std::string time(body.at("time").as_string());
  // A UTC time with milliseconds, such as 2026-01-01T10:00:00.000Z, has 24 characters.
  EXPECT_EQ(time.size(), 24u) << time;
  EXPECT_EQ(time.back(), 'Z') << time;

  web.Answer(200, R"({"id":57,"status":"Pending","coins":2500,"detail":""})");
  // The server held the amount and recorded the id with the request: the game writes neither,
  // its cache shows both.
  EXPECT_TRUE(profiles.writes.empty());
  // 5000 - 2500, taken from the cache only once the answer has arrived.
  EXPECT_EQ(GameManager::Instance().myPlayerData->GetCoins(), 2500);
  EXPECT_EQ(GameManager::Instance().myPlayerData->GetActiveWithDrawlID(), 57);
  EXPECT_EQ(Shown(), "success");

  // The next opening asks for this request.
  Open();
  ASSERT_EQ(web.calls.size(), 2u);
  EXPECT_EQ(web.calls[1].path, "checkStatus");
  EXPECT_EQ(web.calls[1].id, 57);
  web.Answer(200, R"({"id":57,"status":"Pending","coins":2500,"detail":""})");
  EXPECT_EQ(Shown(), "pending");
  EXPECT_NE(screen->pendingText->text.find("#57"), std::string::npos) << screen->pendingText->text;
}

TEST_F(Redeem, ARefusedOrUnreadableAnswerTakesNothingAndLeavesTheWaitingViewWithTheReason) {
  struct Case {
    int status;
    const char* body;
    const char* says;
  };
  // Status 0 stands for no answer at all. The last body is valid JSON but has no id, and without
  // one the request cannot be followed up, so it counts as unreadable.
  const Case cases[] = {
      {400, R"({"error":"InvalidRequest","errorCode":3,"message":"at least 2000 coins"})", "status 400"},
      {401, R"({"error":"Unauthorized"})", "status 401"},
      {0, "", "No answer"},
      {200, "not json", "could not be read"},
      {200, R"({"status":"Pending"})", "could not be read"},
  };
  for (const auto& c : cases) {
    Open();
    FillValidForm();
    screen->SendDataToAPI();
    web.Answer(c.status, c.body);
    EXPECT_TRUE(profiles.writes.empty()) << c.status << " " << c.body;
    EXPECT_EQ(GameManager::Instance().myPlayerData->GetCoins(), 5000);
    // The screen does not fall back to the form; the waiting view stays up and carries the reason
    // until the next opening.
    EXPECT_EQ(Shown(), "loading") << c.body;
    EXPECT_NE(screen->loadingText->text.find(c.says), std::string::npos) << screen->loadingText->text;
  }
  Open();
  EXPECT_EQ(Shown(), "form") << "nothing was recorded, so a new request may be made";
  // One call for each of the five cases; the last opening adds no status check because no id was
  // recorded.
  EXPECT_EQ(web.calls.size(), 5u);
}

TEST_F(Redeem, AFormThatIsIncompleteAtSendingIsNotSent) {
  struct Case {
    const char* coins;
    int balanceAtSend;
    const char* number;
    const char* title;
    const char* says;
  };
  const Case cases[] = {
      {"", 5000, "03001234567", "Ann", "Type how many coins"},
      {"2500", 2400, "03001234567", "Ann", "less than your balance of 2 400"},  // spent meanwhile
      {"2500", 2500, "03001234567", "Ann", "less than your balance"},
      {"2500", 5000, "", "Ann", "account number in full (11 digits)"},
      {"2500", 5000, "03001234567", "   ", "holder's name"},
  };
  for (const auto& c : cases) {
    // Restores the balance the previous case lowered; otherwise 2500 would be emptied while it is
    // typed and the wrong message would appear.
    SetCoins(5000);
    Open();
    screen->coinsField->SetText(c.coins);
    screen->accountNumberField->SetText(c.number);
    screen->accountTitlefield->SetText(c.title);
    // The amount was fine when typed and the balance drops afterwards, so only a second check at
    // sending can catch it. 2500 of 2500 is refused as well, since the amount must stay below the
    // balance.
    SetCoins(c.balanceAtSend);
    screen->SendDataToAPI();
    EXPECT_EQ(Shown(), "form error") << c.says;
    EXPECT_NE(screen->errorText->text.find(c.says), std::string::npos) << screen->errorText->text;
  }
  EXPECT_TRUE(web.calls.empty());
}

TEST_F(Redeem, OpeningWithARecordedRequestAsksForItsStateAndShowsTheFormOnceItIsDecided) {
  (*record)["activeWithDrawlID"] = "57";
  struct Case {
    int status;
    const char* body;
    const char* shown;
  };
  // Only Pending blocks a new request. Approved, Rejected and even the unknown "On hold" lead to
  // the form, and here a missing id does no harm. A failed or unreadable answer decides nothing,
  // so the waiting view stays.
  const Case cases[] = {
      {200, R"({"id":57,"status":"Pending","coins":2500,"detail":""})", "pending"},
      {200, R"({"id":57,"status":"Approved","coins":2500,"detail":""})", "form"},
      {200, R"({"id":57,"status":"Rejected","coins":2500,"detail":"wrong number"})", "form"},
      {200, R"({"status":"On hold"})", "form"},
      {404, R"({"error":"NotFound"})", "loading"},
      {200, "<html>", "loading"},
  };
  for (const auto& c : cases) {
    // Id 57 stays in the record even after a decided answer, so every opening asks about it again.
    Open();
    ASSERT_FALSE(web.calls.empty());
    EXPECT_EQ(web.calls.back().path, "checkStatus");
    EXPECT_EQ(web.calls.back().id, 57);
    EXPECT_EQ(web.calls.back().token, "web-token");
    EXPECT_EQ(Shown(), "loading");
    web.Answer(c.status, c.body);
    EXPECT_EQ(Shown(), c.shown) << c.body;
  }
  EXPECT_TRUE(profiles.writes.empty()) << "checking never writes the profile";
}

TEST_F(Redeem, AGuestGetsNoReactionAndASignedUpPlayerWithoutARequestSeesTheFormAtOnce) {
  // The login type is read at each click, so switching it between two openings is enough to change
  // the outcome.
  e.prefs().SetString("LoggedType", "Guest");
  Open();
  EXPECT_FALSE(menu->reedeemCanvas->activeSelf());
  e.prefs().SetString("LoggedType", "EmailAccount");
  Open();
  EXPECT_TRUE(menu->reedeemCanvas->activeSelf());
  EXPECT_EQ(Shown(), "form");
  EXPECT_TRUE(web.calls.empty()) << "no request recorded: nothing to check";
}

TEST_F(Redeem, AnAcceptedRequestIsChargedEvenWhenTheMenuWentBeforeTheAnswer) {
  Open();
  FillValidForm();
  screen->SendDataToAPI();
  // Removes the menu and the screen while the call is still out; the frames after it let the
  // destruction finish. The answer must then be handled without touching the screen.
  e.Destroy(menu->gameObject());
  clock.Frames(2);
  web.Answer(200, R"({"id":9,"status":"Pending"})");
  EXPECT_TRUE(profiles.writes.empty());
  // The charge of 2500 lands in the cached profile, and the id is found through the session's map,
  // which is shared and so survives the screen.
  EXPECT_EQ(GameManager::Instance().myPlayerData->GetCoins(), 2500);
  EXPECT_EQ(
      economy::ApiRequestManager::ActiveWithDrawlID(GameManager::Instance().myPlayerData.get(),
                                                    economy::RedeemSession{&web, "web-token", playerID, accepted}),
      9);
}

TEST_F(Redeem, TheWalletChoiceKeepsTheLastKnownKind) {
  screen->accountTypeDropDown->SetValue(1);
  EXPECT_EQ(screen->type, economy::accountType::easyPaise);
  // Setting the value without a notification means the handler has to be called by hand. Index 5
  // matches no kind, so the earlier choice stays, whereas 0 and 1 select jazzCash and easyPaise.
  screen->accountTypeDropDown->SetValueWithoutNotify(5);  // not a wallet kind
  screen->OnDropDownValueChange();
  EXPECT_EQ(screen->type, economy::accountType::easyPaise);
  screen->accountTypeDropDown->SetValue(0);
  EXPECT_EQ(screen->type, economy::accountType::jazzCash);
}

}  // namespace
