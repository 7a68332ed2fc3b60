// The redemption screen against a real server: the game's web backend client over loopback, the
// request decided by the operator's command.
#include <chrono>
#include <thread>

#include "economy/ApiRequestManager.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Widgets.h"
#include "server/admin/AdminCommands.h"
#include "services/net/BackendClient.h"
#include "services/net/WebBackendClient.h"
#include "shell/InitMenuScript.h"
#include "shell/scenes/MenuScreens.h"
#include "state/GameManager.h"
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

// Two clients talk to the server: account is the signed-in game account, and client serves the web
// account behind the redemption screen. Their answers arrive while Until runs, so a test starts a
// request and then waits on the state its callback changes.
class RedeemFlowTest : public ServerFixture {
 protected:
  /// Runs frames and delivers the client's answers until `done` holds or the wait bound passes.
  template <class Pred>
  bool Until(Pred done) {
    // The bound uses real time because the server answers over real sockets, while the game's own
    // clock is virtual and moves one frame per turn.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // client is used without a check, so it must exist before the first Until; account may still
      // be null.
      client->Service();
      if (account) account->Service();
      clock.Frames(1);
      std::this_thread::yield();
    }
    return true;
  }
  void Open() {
    // Hiding the canvas first makes each call a fresh opening, which is how the test has the
    // screen look at the server's state again.
    menu->reedeemCanvas->SetActive(false);
    menu->OnClickRedeem();
  }

  // The engine comes before the clock, which is built on it and destroyed first.
  engine::Engine e;
  engine::VirtualClock clock{e};
  std::unique_ptr<services::net::WebBackendClient> client;
  std::unique_ptr<services::net::BackendClient> account;
  // Shared, so each session made for the screen sees the same map.
  std::shared_ptr<std::map<std::string, int>> accepted = std::make_shared<std::map<std::string, int>>();
  shell::InitMenuScript* menu = nullptr;
  economy::ApiRequestManager* screen = nullptr;
};

TEST_F(RedeemFlowTest, ARequestIsSentSeenPendingDecidedByTheOperatorAndItsOutcomeShown) {
  client = std::make_unique<services::net::WebBackendClient>(services::net::ServerAddress{"127.0.0.1", port()});
  account = std::make_unique<services::net::BackendClient>(services::net::ServerAddress{"127.0.0.1", port()}, "title");
  // A signed-in game account with coins, and the token of its own web account.
  std::string playerId;
  // The error callback does nothing, so a failed sign-in shows up as the wait running out.
  account->LoginWithCustomID(
      "redeem-flow-device", true, [&](const services::net::SignInResult& r) { playerId = r.playFabId; },
      [](const services::net::BackendError&) {});
  ASSERT_TRUE(Until([&] { return !playerId.empty(); }));
  // Raises the server's own balance; the 5000 in the local record below is just the cached copy.
  // Holding 2500 of 5000 leaves the 2500 checked later.
  ASSERT_EQ(server::RunAdminCommand({"coins", "adjust", playerId, "4998", "test", "--db", options_.db}), 0);
  std::optional<std::string> token;
  // An error stores an empty token, which ends the wait at once and fails the check for an empty
  // token instead of running into the time limit.
  account->GetWebApiToken(
      "Ann", [&](const services::WalletOutcome& out) { token = out.token; }, [&](const std::string&) { token = ""; });
  ASSERT_TRUE(Until([&] { return token.has_value(); }));
  ASSERT_FALSE(token->empty());

  auto& gm = state::GameManager::Instance();
  // The game manager is a single shared instance, so state from earlier use has to be cleared.
  gm.resetAllData();
  auto record = std::make_shared<services::UserData>(services::UserData{{"Coins", "5000"}, {"PlayerName", "Ann"}});
  gm.myPlayerData = std::make_shared<accounts::MyPlayerData>(record, false, account.get());
  e.prefs().SetString("LoggedType", "EmailAccount");
  engine::GameObject* root = e.CreateObject("MenuScene");
  menu = root->AddComponent<shell::InitMenuScript>();
  shell::BuildRedeem(e, root, menu);
  screen = menu->reedeemCanvas->GetComponent<economy::ApiRequestManager>();
  // Captures by reference and builds a new session on each call, so assigning another token later
  // switches the web account without rebuilding the screen. The token must hold a value whenever
  // this runs.
  screen->session = [&] { return economy::RedeemSession{client.get(), *token, playerId, accepted}; };
  e.FlushStarts();

  Open();
  ASSERT_TRUE(screen->withdrawlPanel->activeSelf());
  screen->coinsField->SetText("2500");
  screen->accountNumberField->SetText("03001234567");
  screen->accountTitlefield->SetText("Ann Example");
  screen->SendDataToAPI();
  ASSERT_TRUE(Until([&] { return screen->successPanel->activeSelf(); })) << screen->loadingText->text;
  // The server held the coins and recorded the request: the cache shows its values.
  ASSERT_TRUE(Until([&] { return gm.myPlayerData->GetActiveWithDrawlID() > 0; }));
  EXPECT_EQ(gm.myPlayerData->GetCoins(), 2500);
  std::string id = std::to_string(gm.myPlayerData->GetActiveWithDrawlID());

  Open();
  ASSERT_TRUE(Until([&] { return screen->pendingWithDrawlPanel->activeSelf(); })) << screen->loadingText->text;
  EXPECT_NE(screen->pendingText->text.find("#" + id), std::string::npos) << screen->pendingText->text;

  // The command works on the database file while the server is running. The screen learns of the
  // decision when it is opened again.
  ASSERT_EQ(server::RunAdminCommand({"redemptions", "approve", id, "--db", options_.db}), 0);
  Open();
  ASSERT_TRUE(Until([&] { return screen->withdrawlPanel->activeSelf(); })) << screen->loadingText->text;
  EXPECT_EQ(screen->lastDecisionText->text, "Your last request #" + id + ": Approved");

  // Another web account's token does not see this request: the screen stays waiting with the reason.
  std::optional<std::string> otherToken;
  client->Register("Bob", "bob@example.test", "secret6",
                   [&](std::optional<std::string> t) { otherToken = std::move(t); });
  ASSERT_TRUE(Until([&] { return otherToken.has_value(); }));
  // The session callback reads this variable, so the next opening asks about Ann's request with
  // Bob's token.
  token = otherToken;
  Open();
  ASSERT_TRUE(Until([&] { return screen->loadingText->text.find("status 404") != std::string::npos; }))
      << screen->loadingText->text;
}

}  // namespace
}  // namespace ludo::testing
