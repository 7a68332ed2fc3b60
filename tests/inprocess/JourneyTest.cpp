// The whole client of one device (sign-in scene, menu, match-up, board, results, its session
// managers) driven by its autopilot against the in-process server, on the virtual clock: the
// journeys that need no second real device run here in milliseconds instead of minutes.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "matchmaking/ConnectionLostController.h"
#include "services/net/NetIo.h"
#include "tests/inprocess/support/GameDevice.h"
#include "tests/inprocess/support/InProcessTable.h"
#include "tests/journeys/TableJourneys.h"

namespace ludo::inprocess {
namespace {

using boost::json::object;

bool IsScene(const object& o, const char* name) { return Str(o, "name") == name; }
std::string SplashStatus(GameDevice& d) {
  auto* label = d.engine().Find("SplashStatus");
  auto* text = label ? label->GetComponent<engine::Text>() : nullptr;
  return text ? text->text : "(no loading screen)";
}

class Journey : public InProcessTable {};

TEST_F(Journey, ALoneGuestAtAFourSeatTableGetsThreeBotsAndFinishes) {
  journeys::ALoneGuestAtAFourSeatTableGetsThreeBotsAndFinishes(*this);
}

TEST_F(Journey, ASeatTheWalletCannotHoldIsRefusedAndTheDeviceIsBackInTheMenuSayingWhy) {
  GameDevice a(*this, "a", "guest;table:Quick:FourPlayer:1;auto;leave;quit");
  auto signedIn = a.WaitFor("signed_in", 30);
  ASSERT_TRUE(signedIn) << a.Dump();
  // The coins go elsewhere (another device of the account) after the menu saw them.
  const std::string id = Str(*signedIn, "id");
  ASSERT_TRUE(server.store()
                  ->ApplyWalletChange(id, "",
                                      [](const server::WalletState& s) -> protocol::Result<server::WalletChange> {
                                        server::WalletChange c;
                                        c.deltas.push_back({-s.balance, "operator adjustment", "test"});
                                        return c;
                                      })
                  .ok());
  auto menu = a.WaitFor("scene", 120, [](const object& o) { return IsScene(o, "MenuScene"); });
  ASSERT_TRUE(menu) << a.Dump();
  EXPECT_FALSE(a.WaitFor("match_start", 5)) << "the match is not played";
  auto* dialog = a.engine().Find("NotEnoughCoinsDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->activeSelf());
  auto* label = a.engine().Find("NotEnoughCoinsText");
  ASSERT_NE(label, nullptr);
  EXPECT_NE(label->GetComponent<engine::Text>()->text.find("stake is 1 coins and you have 0"), std::string::npos)
      << label->GetComponent<engine::Text>()->text;
  EXPECT_EQ(**server.store()->GetBalance(id), 0);
}

TEST_F(Journey, AnOfflineTableAgainstABotIsPlayedToTheResultsAndChargesItsFee) {
  journeys::AnOfflineTableAgainstABotIsPlayedToTheResultsAndChargesItsFee(*this);
}

TEST_F(Journey, ASecondRunWithTheSameHomeSignsInByItselfToTheSameAccount) {
  journeys::ASecondRunWithTheSameHomeSignsInByItselfToTheSameAccount(*this);
}

TEST_F(Journey, AServerRestartReturnsToTheSignInSceneAndTheGuestSignsInAgainByItself) {
  GameDevice a(*this, "a", "guest");
  a.WaitFor("never", 0.1);
  EXPECT_EQ(SplashStatus(a), "Signing in...") << "a first start is no reconnection";
  auto first = a.WaitFor("signed_in", 30);
  ASSERT_TRUE(first) << a.Dump();
  server.Stop();
  ASSERT_TRUE(a.WaitFor("scene", 30, [](const object& o) { return IsScene(o, "LoginSplash"); })) << a.Dump();
  a.WaitFor("never", 10);  // the remembered sign-in keeps trying while the server is away
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  auto again = a.WaitFor("signed_in", 30);
  ASSERT_TRUE(again) << a.Dump();
  EXPECT_EQ(Str(*again, "id"), Str(*first, "id"));
}

TEST_F(Journey, ASilentLinkIsNoticedAndTheGuestIsBackInTheMenuSoonAfterTheLinkAnswersAgain) {
  GameDevice a(*this, "a", "guest");
  auto first = a.WaitFor("signed_in", 30);
  ASSERT_TRUE(first) << a.Dump();
  int cut = NowMs();
  network.Cut("a");
  ASSERT_TRUE(a.WaitFor("scene", 30, [](const object& o) { return IsScene(o, "LoginSplash"); })) << a.Dump();
  a.WaitFor("never", 0.1);  // the scene is built at the end of the frame that loads it
  EXPECT_EQ(SplashStatus(a), matchmaking::ConnectionLostController::kReconnectingText);
  EXPECT_LE(NowMs() - cut,
            services::net::NetIo::SilenceLimitMs(services::net::NetIo::KeepAliveIntervalMs(20000)) + 2500);
  a.WaitFor("never", 20);  // an outage of 20 s more
  network.Restore("a");
  int restored = NowMs();
  auto again = a.WaitFor("signed_in", 30);
  ASSERT_TRUE(again) << a.Dump();
  EXPECT_EQ(Str(*again, "id"), Str(*first, "id"));
  // The next sign-in attempt goes out within the retry interval and a connect timeout.
  EXPECT_LE(NowMs() - restored, (services::net::NetIo::kConnectTimeoutSeconds + 3) * 1000) << a.Dump();
}

}  // namespace
}  // namespace ludo::inprocess
