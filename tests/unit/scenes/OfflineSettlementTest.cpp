// An offline match the server started: the board plays the server's dice, records the local
// choices, and the server's replay of them agrees with the board and pays its place.
#include <gtest/gtest.h>

#include "accounts/MyPlayerData.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "protocol/Economy.h"
#include "scenes/GameScene.h"
#include "scenes/OfflineMatch.h"
#include "services/InMemoryProfileBackend.h"
#include "state/GameManager.h"
#include "table/GameGUIController.h"

namespace {

using state::GameManager;

TEST(OfflineSettlementTest, TheServersReplayOfTheBoardsMatchAgreesAndPaysItsPlace) {
  engine::Log::SetSink(nullptr);
  for (auto mode : {state::MyGameMode::Classic, state::MyGameMode::Quick}) {
    for (int seats : {2, 4}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + " with " + std::to_string(seats) + " seats");
      engine::Engine e;
      scenes::RegisterGameScene(e);
      services::InMemoryProfileBackend backend(scenes::OfflineMatch::kLocalId);
      backend.records["LOCAL"] = {{"Coins", "100"},       {"GamesPlayed", "0"},    {"TotalEarnings", "0"},
                                  {"TwoPlayerWins", "0"}, {"FourPlayerWins", "0"}, {"PlayerName", "Ann"},
                                  {"AvatarIndex", "0"},   {"Chats", ""},           {"Emoji", ""}};
      auto& gm = GameManager::Instance();
      // GameManager is one instance for the whole process and this body runs four times, so what
      // the previous match left is reset before this round's services go in.
      gm.resetAllData();
      gm.myPlayFabId = scenes::OfflineMatch::kLocalId;
      gm.profileBackend = &backend;
      gm.myPlayerData = std::make_shared<accounts::MyPlayerData>(
          std::make_shared<services::UserData>(backend.records["LOCAL"]), false, &backend);
      services::WalletOutcome started;
      backend.StartOfflineMatch("start", static_cast<int>(mode), seats, 10,
                                [&](const services::WalletOutcome& out) { started = out; }, {});
      // The answer is read straight after the call, so this backend must have run the callback
      // before StartOfflineMatch returned.
      ASSERT_FALSE(started.ticket.empty());
      EXPECT_EQ(backend.records["LOCAL"]["Coins"], "90") << "the stake is charged at the start";

      scenes::OfflineMatchOptions options;
      options.seats = seats;
      options.mode = mode;
      options.fee = 10;
      options.localAutoPlay = true;
      scenes::OfflineMatch::Start(e, options);
      // The server's seed and ticket are set before the clock runs its first event. The board must
      // roll the server's dice from the first turn, or the replay of the recorded choices would
      // not agree with it.
      scenes::NextGameSceneOptions().diceSeed = started.seed;
      gm.offlineMatchTicket = started.ticket;
      engine::EventDrivenClock clock(e);
      clock.RunNext();
      e.FlushStarts();
      auto* table = dynamic_cast<table::GameGUIController*>(gm.table);
      ASSERT_NE(table, nullptr);
      // The bound turns a match that does not finish into a failed test instead of an endless
      // loop.
      ASSERT_TRUE(clock.RunUntil([table] { return table->FinishWindowActive; }, 2'000'000));

      // The board's places: the local player's place among the finished, else the last one.
      int place = 0;
      for (std::size_t i = 0; i < table->playersFinished.size(); ++i)
        if (table->playersFinished[i]->id == scenes::OfflineMatch::kLocalId) place = static_cast<int>(i) + 1;
      // The last player is not listed as finished. With three others in the list of a four-seat
      // match, the local player's place is 3 + 1 = 4.
      if (place == 0) place = static_cast<int>(table->playersFinished.size()) + 1;
      // The prize is the stake of 10 times the multiple for the place. 90 coins are left after the
      // stake, so a multiple of 0 leaves the balance at 90.
      std::int64_t prize = 10 * ludo::protocol::economy::PrizeMultiple(seats, place);
      ASSERT_EQ(backend.walletCalls.back(), "FinishOfflineMatch");
      EXPECT_EQ(backend.records["LOCAL"]["Coins"], std::to_string(90 + prize)) << "place " << place;
      EXPECT_EQ(gm.myPlayerData->GetCoins(), 90 + prize) << "the cache takes the server's values";
      EXPECT_TRUE(gm.offlineMatchTicket.empty()) << "settled once";
      // The profile and the manager both point at this round's backend, a local of the loop body,
      // so both are cleared before it is destroyed.
      gm.myPlayerData.reset();
      gm.profileBackend = nullptr;
    }
  }
}

}  // namespace
