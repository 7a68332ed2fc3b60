// The coin label follows the wallet at the next frame the game runs, and at rest wakes the game
// once a second at most (a page at rest draws nothing for it).
#include <gtest/gtest.h>

#include <memory>

#include "accounts/MyPlayerData.h"
#include "economy/UpdateCoinsFrameValue.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "services/ProfileBackend.h"
#include "state/GameManager.h"

TEST(CoinLabel, ShowsAChangeAtTheNextFrameAndAtRestWakesOnceASecond) {
  engine::Engine e;
  auto record = std::make_shared<services::UserData>(services::UserData{{"Coins", "1200"}});
  auto& gm = state::GameManager::Instance();
  gm.myPlayerData = std::make_shared<accounts::MyPlayerData>(record, false);
  auto* text = e.CreateObject("Coins")->AddComponent<engine::Text>();
  e.CreateObject("Label")->AddComponent<economy::UpdateCoinsFrameValue>(text);
  e.Step(0.016);
  EXPECT_EQ(text->text, "1 200");

  (*record)["Coins"] = "1201";  // a server's answer, taken in the frame's service step
  e.Step(0.016);
  EXPECT_EQ(text->text, "1 201");

  // Nothing else is due: the next wake the label asks for is its backstop, a second away.
  EXPECT_NEAR(e.NextDueTime() - e.time(), economy::UpdateCoinsFrameValue::kBackstopSeconds, 0.05);
  (*record)["Coins"] = "7";
  e.Step(e.NextDueTime() - e.time());  // the game rests until then
  EXPECT_EQ(text->text, "07");
  gm.myPlayerData.reset();
}
