// The wallet against a real server: every coin changes on the server, in one transaction with its
// ledger row. Each attack is refused and leaves the balance and the ledger as they were; two
// devices of one account racing each other end right to the coin.
#include <atomic>
#include <thread>

#include "core/BotMatch.h"
#include "core/DiceStream.h"
#include "core/Match.h"
#include "core/OfflineReplay.h"
#include "protocol/Economy.h"
#include "server/admin/AdminCommands.h"
#include "server/backend/ProfileClock.h"
#include "server/core/TokenSigner.h"
#include "server/store/OpenStore.h"
#include "server/store/sqlite/SqliteConnection.h"
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;
namespace eco = protocol::economy;

class WalletTest : public ServerFixture {
 protected:
  // The link bonus needs identities to link, the store's receipts its stand-in.
  void Configure(server::ServerOptions& options) override {
    options.identityStandIn = true;
    options.storeStandIn = true;
  }
  void SetUp() override {
    ServerFixture::SetUp();
    std::string error;
    store_ = server::OpenStore(options_.db, error);
    ASSERT_TRUE(store_) << error;
  }
  void TearDown() override {
    store_.reset();
    ServerFixture::TearDown();
  }

  // Gives -1 when the account has no balance, so a missing wallet cannot pass for an empty one.
  std::int64_t Balance(const Player& p) { return store_->GetBalance(p.id)->value_or(-1); }
  std::size_t LedgerRows(const Player& p) { return store_->ListLedger(p.id)->size(); }
  // Adds up the ledger independently of the stored balance; tests compare the two to prove that no
  // coin moved without its row.
  std::int64_t LedgerSum(const Player& p) { return store_->SummariseWallet(p.id)->ledgerSum; }
  // Reads through the API, so it shows what the client would see and not what the store holds. The
  // "<absent>" marker tells a missing key from one stored as empty text, as Chats is on a new
  // account.
  std::string Value(const Player& p, const std::string& key) {
    json::object data = CallOk("GetUserData", {}, p.ticket);
    const json::object& d = data.at("Data").as_object();
    return d.contains(key) ? std::string(d.at(key).at("Value").as_string()) : "<absent>";
  }
  // Goes through the operator command and not a direct write, so the coins get their ledger row
  // and later sum checks still hold. A failed ASSERT here leaves this helper but does not stop the
  // calling test by itself.
  void Fund(const Player& p, std::int64_t coins) {
    ASSERT_EQ(
        server::RunAdminCommand({"coins", "adjust", p.id, std::to_string(coins), "test", "funds", "--db", options_.db}),
        0);
  }
  /// Makes the free spin due by moving the last free spin two hours back (only the server can).
  void FreeSpinDue(const Player& p) {
    // Two hours are 7200 seconds; the factor 1000 turns seconds into the milliseconds that the
    // tick conversion takes.
    std::int64_t ticks = server::TicksFromUnixMs((server::NowUnix() - 7200) * 1000);
    // Writes straight to the store, because the same key sent by a client through UpdateUserData
    // is refused as Forbidden.
    ASSERT_TRUE(store_->UpdateUserData(p.id, {{"FortuneWheelLastFreeTime", std::to_string(ticks), true, 0}}, {}).ok());
  }
  // The caller chooses the request id: a new id is a new spin, and a repeated one asks for the
  // earlier answer.
  HttpResult Spin(const Player& p, const std::string& requestId, bool free) {
    return Call("SpinFortuneWheel", {{"RequestId", requestId}, {"Free", free}}, p.ticket);
  }
  HttpResult Buy(const Player& p, const std::string& requestId, const std::string& kind, int index) {
    return Call("BuyPack", {{"RequestId", requestId}, {"Kind", kind}, {"Index", index}}, p.ticket);
  }
  // Returns the object by value, so whole answers can be kept and compared with a retry's.
  static json::object Data(const HttpResult& r) { return r.Json().at("data").as_object(); }

  /// The web backend token of the player's own web account, made from the game session.
  std::string WebToken(const Player& p) {
    return std::string(CallOk("GetWebApiToken", {{"Name", "Ann"}}, p.ticket).at("token").as_string());
  }
  // Takes the token and the player id separately, so a test can pair one player's token with
  // another's id.
  HttpResult Redeem(const std::string& token, const std::string& playerId, std::int64_t coins) {
    json::object body{{"id", 0},
                      {"playerName", "Ann"},
                      {"playerID", playerId},
                      {"timeSpan", 1},
                      {"coins", coins},
                      {"accountNumber", "03001234567"},
                      {"accounttype", "jazzCash"},
                      {"bankAccoutName", "jazzCash"},
                      {"accountTitle", "Ann Example"},
                      {"time", "2026-12-23T07:00:00.000Z"},
                      {"status", ""},
                      {"detail", ""}};
    return HttpCall("127.0.0.1", port(), "POST", "/api/coins/reedemCoins", json::serialize(body),
                    {{"Authorization", "Bearer " + token}});
  }
  // A body without an errorCode reads as Ok, so tests of an accepted redemption check the HTTP
  // status as well.
  static ErrorCode WebErrorOf(const HttpResult& r) {
    json::object o = r.Json();
    return o.contains("errorCode") ? static_cast<ErrorCode>(o.at("errorCode").to_number<int>()) : ErrorCode::Ok;
  }

  std::unique_ptr<server::Store> store_;
};

TEST_F(WalletTest, ANewAccountGetsItsCoinsFromTheServerOnce) {
  json::object login = CallOk("LoginWithCustomID", {{"CustomId", "device-wallet-1"}, {"CreateAccount", true}});
  // Built by hand because the test needs to know the device id to sign in a second time. The last
  // field stays empty, as the id and the session ticket are all that is used here.
  Player p{std::string(login.at("PlayFabId").as_string()), std::string(login.at("SessionTicket").as_string()), ""};
  EXPECT_EQ(Balance(p), eco::kInitialCoinsGuest);
  // The stored balance and the value the client reads must agree from the first moment.
  EXPECT_EQ(Value(p, "Coins"), std::to_string(eco::kInitialCoinsGuest));
  EXPECT_EQ(Value(p, "TitleFirstLogin"), "1");
  EXPECT_EQ(Value(p, "GamesPlayed"), "0");
  EXPECT_EQ(Value(p, "Chats"), "");
  EXPECT_EQ(Value(p, "AvatarIndex"), "0");
  // Signing in again grants nothing more.
  CallOk("LoginWithCustomID", {{"CustomId", "device-wallet-1"}, {"CreateAccount", true}});
  // Two sign-ins but one row: the starting coins belong to the creation of the account, not to
  // signing in.
  ASSERT_EQ(LedgerRows(p), 1u);
  EXPECT_EQ((*store_->ListLedger(p.id))[0].reason, "new account");
}

TEST_F(WalletTest, ClientWritesOfServerKeptValuesAndBadNamesAreRefusedWhole) {
  Player p = NewGuest();
  struct Case {
    json::object body;
    ErrorCode expected;
  };
  // One case mixes a permitted PlayerName with a forbidden TotalEarnings; the check for "<absent>"
  // below relies on it to show that a write is refused as a whole. Another tries to remove Coins
  // instead of setting it.
  const Case cases[] = {
      {{{"Data", {{"Coins", "2000000000"}}}}, ErrorCode::Forbidden},
      {{{"Data", {{"Coins", "-500"}}}}, ErrorCode::Forbidden},
      {{{"Data", {{"PlayerName", "Ann"}, {"TotalEarnings", "99999"}}}}, ErrorCode::Forbidden},
      {{{"Data", {{"GamesPlayed", "1"}}}}, ErrorCode::Forbidden},
      {{{"Data", {{"TwoPlayerWins", "1"}}}}, ErrorCode::Forbidden},
      {{{"Data", {{"FourPlayerWins", "1"}}}}, ErrorCode::Forbidden},
      {{{"Data", {{"Chats", ";'5'"}}}}, ErrorCode::Forbidden},
      {{{"Data", {{"Emoji", ";'4'"}}}}, ErrorCode::Forbidden},
      {{{"Data", {{"FortuneWheelLastFreeTime", "0"}}}}, ErrorCode::Forbidden},
      {{{"Data", {{"activeWithDrawlID", "0"}}}}, ErrorCode::Forbidden},
      {{{"Data", {{"TitleFirstLogin", "1"}}}}, ErrorCode::Forbidden},
      {{{"Data", json::object{}}, {"KeysToRemove", json::array{"Coins"}}}, ErrorCode::Forbidden},
      {{{"Data", {{"PlayerName", "Ann;INVITE_TO_PLAY_PRIVATE"}}}}, ErrorCode::InvalidRequest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(json::serialize(c.body));
    HttpResult r = Call("UpdateUserData", c.body, p.ticket);
    EXPECT_EQ(BackendErrorOf(r), c.expected);
    EXPECT_NE(r.Json().at("errorMessage").as_string().size(), 0u);
  }
  EXPECT_EQ(BackendErrorOf(Call("UpdateUserTitleDisplayName", {{"DisplayName", "a;b"}}, p.ticket)),
            ErrorCode::InvalidRequest);
  EXPECT_EQ(Value(p, "PlayerName"), "<absent>") << "a refused write stores none of its entries";
  // Neither the attempt to raise the coins nor the one to remove them left a trace in the client's
  // view.
  EXPECT_EQ(Value(p, "Coins"), "2");
  EXPECT_EQ(Balance(p), 2);
  EXPECT_EQ(LedgerRows(p), 1u);
  // The same kind of request with permitted keys is accepted, so the refusals above were about the
  // keys and values, not about the player or the call.
  CallOk("UpdateUserData", {{"Data", {{"PlayerName", "Ann"}, {"AvatarIndex", "3"}}}}, p.ticket);
}

TEST_F(WalletTest, TheWheelChargesDecidesAndPaysOnTheServerAndARetryPaysOnce) {
  Player p = NewGuest();
  // A new account's first free spin is due at once, the next an hour later; a paid spin needs
  // the turn cost.
  HttpResult first = Spin(p, "s1", true);
  ASSERT_EQ(first.status, 200) << first.body;
  const std::int64_t start = 2 + Data(first).at("Reward").to_number<std::int64_t>();
  EXPECT_EQ(BackendErrorOf(Spin(p, "s1b", true)), ErrorCode::WrongState) << "one free spin an hour";
  if (start < eco::kWheelTurnCost) {
    EXPECT_EQ(BackendErrorOf(Spin(p, "s2", false)), ErrorCode::NotEnoughCoins);
  }
  EXPECT_EQ(Balance(p), start);

  Fund(p, 1000);
  HttpResult paid = Spin(p, "s3", false);
  ASSERT_EQ(paid.status, 200) << paid.body;
  json::object answer = Data(paid);
  int sector = static_cast<int>(answer.at("Sector").to_number<int>());
  std::int64_t reward = eco::kWheelSectors.at(sector).reward;
  EXPECT_EQ(answer.at("Reward").to_number<std::int64_t>(), reward);
  std::int64_t expected = start + 1000 - eco::kWheelTurnCost + reward;
  EXPECT_EQ(answer.at("Coins").to_number<std::int64_t>(), expected);
  // The reward is paid with the answer: a client killed during the turn keeps it.
  EXPECT_EQ(Value(p, "Coins"), std::to_string(expected));
  // The same request again (its answer was lost): the same sector, paid once.
  HttpResult retry = Spin(p, "s3", false);
  EXPECT_EQ(Data(retry), answer);
  EXPECT_EQ(Balance(p), expected);

  FreeSpinDue(p);
  HttpResult free = Spin(p, "s4", true);
  ASSERT_EQ(free.status, 200) << free.body;
  std::int64_t freeReward = Data(free).at("Reward").to_number<std::int64_t>();
  EXPECT_EQ(Balance(p), expected + freeReward);
  EXPECT_EQ(Value(p, "FortuneWheelLastFreeTime"), std::string(Data(free).at("FortuneWheelLastFreeTime").as_string()));
  EXPECT_EQ(BackendErrorOf(Spin(p, "s5", true)), ErrorCode::WrongState) << "one free spin an hour";
  EXPECT_EQ(LedgerSum(p), Balance(p));
}

TEST_F(WalletTest, PacksAreBoughtOnceAtTheirPrice) {
  Player p = NewGuest();
  EXPECT_EQ(BackendErrorOf(Buy(p, "b1", "Chats", 0)), ErrorCode::NotEnoughCoins);
  // 2 + 998 = 1000, so the purchase ends at exactly 0 and shows that a balance equal to the price
  // is enough.
  Fund(p, 998);  // exactly the price of pack 0
  HttpResult bought = Buy(p, "b2", "Chats", 0);
  ASSERT_EQ(bought.status, 200) << bought.body;
  EXPECT_EQ(Data(bought).at("Packs").as_string(), ";'0'");
  EXPECT_EQ(Balance(p), 0);
  EXPECT_EQ(Value(p, "Chats"), ";'0'");
  // The balance is 0 by now, so charging a second time would be impossible; the answer has to come
  // from the first purchase.
  EXPECT_EQ(Data(Buy(p, "b2", "Chats", 0)), Data(bought)) << "a retry answers the same";
  Fund(p, 20000);
  // A new request id makes this a second purchase and not a retry, hence AlreadyDone where b2 got
  // its old answer.
  EXPECT_EQ(BackendErrorOf(Buy(p, "b3", "Chats", 0)), ErrorCode::AlreadyDone);
  EXPECT_EQ(BackendErrorOf(Buy(p, "b4", "Chats", 6)), ErrorCode::NotFound);
  EXPECT_EQ(BackendErrorOf(Buy(p, "b5", "Emoji", -1)), ErrorCode::NotFound);
  EXPECT_EQ(BackendErrorOf(Buy(p, "b6", "Coins", 0)), ErrorCode::NotFound);
  // An owned pack, an index past the end, a negative index and an unknown kind all left the coins
  // untouched.
  EXPECT_EQ(Balance(p), 20000);
  ASSERT_EQ(Buy(p, "b7", "Emoji", 1).status, 200);
  EXPECT_EQ(Value(p, "Emoji"), ";'1'");
  EXPECT_EQ(Balance(p), 20000 - eco::kEmojiPrices[1]);
  EXPECT_EQ(LedgerSum(p), Balance(p));
}

TEST_F(WalletTest, AStoreReceiptCreditsOnceAndForgedOrForeignOnesNothing) {
  Player p = NewGuest(), q = NewGuest();
  json::object purchase = CallOk("PurchaseStoreProduct", {{"ProductId", "coin_25000"}}, p.ticket);
  std::string receipt(purchase.at("Receipt").as_string());
  EXPECT_TRUE(purchase.at("TestStore").as_bool());
  EXPECT_EQ(BackendErrorOf(Call("RedeemStoreReceipt", {{"Receipt", receipt}}, q.ticket)), ErrorCode::NotOwner);
  json::object credited = CallOk("RedeemStoreReceipt", {{"Receipt", receipt}}, p.ticket);
  EXPECT_EQ(credited.at("Added").to_number<std::int64_t>(), 25000);
  EXPECT_TRUE(credited.at("TestStore").as_bool()) << "a stand-in's receipt must say it is a test store's";
  EXPECT_EQ(Balance(p), 25002);
  EXPECT_EQ(BackendErrorOf(Call("RedeemStoreReceipt", {{"Receipt", receipt}}, p.ticket)), ErrorCode::AlreadyDone);
  std::string forged = receipt;
  forged[forged.size() / 2] = forged[forged.size() / 2] == 'A' ? 'B' : 'A';
  EXPECT_EQ(BackendErrorOf(Call("RedeemStoreReceipt", {{"Receipt", forged}}, p.ticket)), ErrorCode::InvalidToken);
  EXPECT_EQ(BackendErrorOf(Call("PurchaseStoreProduct", {{"ProductId", "coin_999999"}}, p.ticket)),
            ErrorCode::NotFound);
  EXPECT_EQ(Balance(p), 25002);
  EXPECT_EQ(Balance(q), 2);
  EXPECT_EQ(LedgerRows(p), 2u);
}

TEST_F(WalletTest, TheLinkBonusIsPaidOncePerAccountAndOncePerIdentity) {
  auto access = [&](const std::string& identity) { return IdentityToken(identity); };
  Player a = NewGuest(), b = NewGuest();
  json::object first = CallOk("LinkFacebookAccount", {{"AccessToken", access("10001")}, {"ForceLink", true}}, a.ticket);
  EXPECT_EQ(first.at("LinkBonus").to_number<std::int64_t>(), eco::kLinkBonus);
  EXPECT_EQ(first.at("Coins").to_number<std::int64_t>(), 2 + eco::kLinkBonus);
  // The same identity again, moved to another account, or another identity on the first account.
  EXPECT_EQ(CallOk("LinkFacebookAccount", {{"AccessToken", access("10001")}, {"ForceLink", true}}, a.ticket)
                .at("LinkBonus")
                .to_number<std::int64_t>(),
            0);
  // ForceLink moves the identity to the second account, but its bonus was paid on the first, so
  // nothing is added.
  EXPECT_EQ(CallOk("LinkFacebookAccount", {{"AccessToken", access("10001")}, {"ForceLink", true}}, b.ticket)
                .at("LinkBonus")
                .to_number<std::int64_t>(),
            0);
  // This identity has earned no bonus yet, but the account has, which tests the other half of the
  // rule.
  EXPECT_EQ(CallOk("LinkFacebookAccount", {{"AccessToken", access("10002")}, {"ForceLink", true}}, a.ticket)
                .at("LinkBonus")
                .to_number<std::int64_t>(),
            0);
  EXPECT_EQ(Balance(a), 2 + eco::kLinkBonus);
  EXPECT_EQ(Balance(b), 2);
  // A new social account starts with the social amount.
  json::object social = CallOk("LoginWithFacebook", {{"AccessToken", access("10003")}, {"CreateAccount", true}});
  EXPECT_EQ(store_->GetBalance(std::string(social.at("PlayFabId").as_string()))->value_or(-1),
            eco::kInitialCoinsSocial);
}

TEST_F(WalletTest, RedemptionBelongsToTheGameAccountAndHoldsItsCoins) {
  Player p = NewGuest(), other = NewGuest();
  // A web account registered on its own belongs to no game account.
  HttpResult reg =
      HttpCall("127.0.0.1", port(), "POST", "/api/Register",
               json::serialize(json::object{{"name", "Eve"}, {"email", "eve@example.test"}, {"password", "secret6"}}));
  std::string unbound(reg.Json().at("token").as_string());
  // Even a request for far more coins than the player has gets Forbidden, so the missing tie to a
  // game account is reported before the amount matters.
  EXPECT_EQ(WebErrorOf(Redeem(unbound, p.id, 99999999)), ErrorCode::Forbidden);
  EXPECT_EQ(WebErrorOf(Redeem(unbound, other.id, 2000)), ErrorCode::Forbidden);

  // 2 + 4998 = 5000, enough for one request of 3000 with 2000 left over.
  Fund(p, 4998);  // 5000
  std::string token = WebToken(p);
  EXPECT_EQ(WebToken(p).empty(), false);
  EXPECT_EQ(WebErrorOf(Redeem(token, other.id, 2000)), ErrorCode::NotOwner) << "another player's id";
  EXPECT_EQ(WebErrorOf(Redeem(token, p.id, 99999999)), ErrorCode::NotEnoughCoins);
  // One coin short of the 2000 that is accepted at the end of this test.
  EXPECT_EQ(WebErrorOf(Redeem(token, p.id, 1999)), ErrorCode::InvalidRequest);
  EXPECT_EQ(Balance(p), 5000);
  EXPECT_EQ(store_->ListRedemptions()->size(), 0u);

  HttpResult first = Redeem(token, p.id, 3000);
  ASSERT_EQ(first.status, 200) << first.body;
  std::int64_t id = first.Json().at("id").to_number<std::int64_t>();
  // The 2000 coins left would cover this request, so the refusal comes from the open one and not
  // from the balance.
  EXPECT_EQ(WebErrorOf(Redeem(token, p.id, 2000)), ErrorCode::WrongState) << "one open request";
  // The 3000 coins leave the balance when the request is made, not when an operator decides on it,
  // so they cannot be spent in the meantime.
  EXPECT_EQ(Balance(p), 2000);
  EXPECT_EQ(Value(p, "activeWithDrawlID"), std::to_string(id));
  EXPECT_EQ(Value(p, "Coins"), "2000");

  ASSERT_EQ(server::RunAdminCommand({"redemptions", "list", "--db", options_.db}), 0);
  ASSERT_EQ(server::RunAdminCommand({"redemptions", "reject", std::to_string(id), "--db", options_.db}), 0);
  // 2000 + 3000 = 5000. The return has its own entry in the ledger, or the sum below would not
  // match.
  EXPECT_EQ(Balance(p), 5000) << "a rejection gives the coins back";
  EXPECT_EQ(LedgerSum(p), 5000);
  // The web account keeps working for the same game account (a second install, a new password).
  EXPECT_EQ(Redeem(WebToken(p), p.id, 2000).status, 200);
}

TEST_F(WalletTest, TwoDevicesOfOneAccountRacingEndRightToTheCoin) {
  Player p = NewGuest();
  Fund(p, 300000 - 2);
  FreeSpinDue(p);
  std::atomic<int> freeSpins{0}, redemptions{0}, packs{0};
  // Built from the server's own answers: each accepted request adds its reward or takes off its
  // cost, so the final balance can be predicted whichever device wins a race.
  std::atomic<std::int64_t> expectedDelta{0};
  std::string token = WebToken(p);
  auto device = [&](int d) {
    for (int i = 0; i < 12; ++i) {
      // Device and round make the id unique, such as "d1-4", so no request is taken for a retry of
      // another and the devices truly compete.
      std::string id = "d" + std::to_string(d) + "-" + std::to_string(i);
      HttpResult free = Spin(p, id + "-free", true);
      if (free.status == 200) {
        ++freeSpins;
        expectedDelta += Data(free).at("Reward").to_number<std::int64_t>();
      }
      HttpResult paid = Spin(p, id + "-paid", false);
      // A paid spin changes the balance by its reward minus the turn cost, which may be negative.
      if (paid.status == 200) expectedDelta += Data(paid).at("Reward").to_number<std::int64_t>() - eco::kWheelTurnCost;
      // Both devices try to buy the same packs.
      HttpResult pack = Buy(p, id + "-pack", "Emoji", i % 5);
      // i % 5 runs through packs 0 to 4 more than once in 12 rounds on both devices, yet each can
      // be bought a single time.
      if (pack.status == 200) {
        ++packs;
        expectedDelta -= eco::kEmojiPrices[i % 5];
      }
      // No operator closes a request during the race, so the first one accepted blocks all later
      // ones from both devices.
      HttpResult redeem = Redeem(token, p.id, 3000);
      if (redeem.status == 200) {
        ++redemptions;
        expectedDelta -= 3000;
      }
    }
  };
  std::thread one(device, 0), two(device, 1);
  one.join();
  two.join();
  // The first free spin stamps the time anew, so the other 23 attempts come too early.
  EXPECT_EQ(freeSpins.load(), 1);
  EXPECT_EQ(redemptions.load(), 1);
  EXPECT_EQ(packs.load(), 5) << "each pack once, whichever device asked first";
  // A lost update or a double payment would show as a difference here, because the expected change
  // counts accepted answers alone.
  EXPECT_EQ(Balance(p), 300000 + expectedDelta.load());
  EXPECT_EQ(LedgerSum(p), Balance(p));
  auto rows = store_->ListLedger(p.id);
  // The balance after each row is checked, not just the last, so a dip below zero in the middle of
  // the race would be found.
  for (const auto& row : *rows) EXPECT_GE(row.balanceAfter, 0);
  EXPECT_EQ(server::RunAdminCommand({"ledger", "check", "--db", options_.db}), 0);
}

TEST_F(WalletTest, OperatorCommandsShowCheckAndAdjustTheLedger) {
  Player p = NewGuest();
  // The account holds 2 coins, so taking 3 would leave -1. Status 1 marks a command that was
  // understood but failed, whereas the amount "abc" below gives 2.
  EXPECT_EQ(server::RunAdminCommand({"coins", "adjust", p.id, "-3", "too", "much", "--db", options_.db}), 1)
      << "no balance below zero";
  EXPECT_EQ(server::RunAdminCommand({"coins", "adjust", p.id, "abc", "x", "--db", options_.db}), 2);
  EXPECT_EQ(server::RunAdminCommand({"coins", "adjust", p.id, "40", "goodwill", "--db", options_.db}), 0);
  auto rows = store_->ListLedger(p.id);
  // The starting coins and the one accepted adjustment; the two failed commands wrote nothing.
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[1].reason, "operator adjustment");
  EXPECT_EQ((*rows)[1].reference, "goodwill");
  EXPECT_EQ(server::RunAdminCommand({"ledger", "show", p.id, "--db", options_.db}), 0);
  EXPECT_EQ(server::RunAdminCommand({"ledger", "show", "NOSUCH", "--db", options_.db}), 1);
  EXPECT_EQ(server::RunAdminCommand({"ledger", "check", "--db", options_.db}), 0);
  // A balance changed behind the ledger's back.
  std::string error;
  // substr(7) cuts the 7 characters of "sqlite:" and leaves the file path, so this test depends on
  // the fixture using SQLite.
  auto raw = server::SqliteConnection::Open(options_.db.substr(7), error);
  ASSERT_TRUE(raw) << error;
  // Bypasses the store, so the balance becomes 999 while the ledger still adds up to 2 + 40 = 42.
  // The check must report that with status 1.
  ASSERT_TRUE(raw->Execute("UPDATE wallets SET balance = 999 WHERE account_id = $1", {p.id}).ok);
  EXPECT_EQ(server::RunAdminCommand({"ledger", "check", "--db", options_.db}), 1);
}

/// Plays an offline match of a dice seed as the bots' own policy would and returns the local moves.
std::vector<int> PlayOffline(int seats, std::uint64_t seed) {
  auto created = core::Match::Create(core::BotMatch::OfflineSetup(core::Mode::Classic, seats));
  core::Match& m = created.value();
  // The same seed gives the same rolls as the server's replay, provided that rolls are drawn in
  // the same order.
  core::DiceStream dice(seed);
  std::vector<int> moves;
  while (!m.Over()) {
    const int seat = m.TurnSeat();
    switch (m.phase()) {
      case core::Phase::Roll:
        // The only place that draws from the dice; an extra draw elsewhere would shift all later
        // rolls away from the replay's.
        m.ApplyRoll(seat, dice.Roll());
        break;
      case core::Phase::Choose: {
        int pawn = m.BotPawn();
        // Seat 0 is the local player. The bots' choices are played but not recorded, since the
        // replay works them out itself.
        if (seat == 0) moves.push_back(pawn);
        m.ApplyMove(seat, pawn, m.RollValue());
        break;
      }
      case core::Phase::Finish:
        m.ApplyFinish(seat);
        break;
      case core::Phase::HandOver:
        m.ApplyHandOver(seat);
        break;
      case core::Phase::Over:
        break;
    }
  }
  return moves;
}

TEST(OfflineReplay, AMoveOfAPawnThatCannotMoveBreaksTheReplay) {
  std::vector<int> moves = PlayOffline(2, 7);
  ASSERT_FALSE(moves.empty());
  // The arguments are the mode, the seats, the seed and the local moves. Mode 0 has to match the
  // Classic mode that PlayOffline used.
  EXPECT_TRUE(core::ReplayOfflineMatch(0, 2, 7, moves).valid);
  // The first choice comes after a six with every pawn in base: any pawn may leave, so change a
  // later move to a pawn still in base, which a roll below six cannot move.
  bool changed = false;
  // Tries the other three pawns at each choice in turn, starting from a fresh copy of the good
  // list, until one is refused. An alternative that happens to be legal proves nothing and is
  // passed over.
  for (std::size_t i = 0; i < moves.size() && !changed; ++i) {
    std::vector<int> bad = moves;
    for (int pawn = 0; pawn < 4 && !changed; ++pawn) {
      if (pawn == moves[i]) continue;
      bad[i] = pawn;
      auto r = core::ReplayOfflineMatch(0, 2, 7, bad);
      // Looks at the reason as well, because a legal but different choice can also spoil the
      // replay by making the list too long or too short.
      if (!r.valid && r.problem.find("breaks the rules") != std::string::npos) changed = true;
    }
  }
  EXPECT_TRUE(changed) << "some other pawn choice must be refused by the rules";
  EXPECT_FALSE(core::ReplayOfflineMatch(0, 2, 7, {}).valid);
  std::vector<int> extra = moves;
  // A move left over after the end makes the replay invalid, just as missing ones do, so the list
  // must fit the match exactly.
  extra.push_back(0);
  EXPECT_FALSE(core::ReplayOfflineMatch(0, 2, 7, extra).valid);
}

TEST(OfflineReplay, AutoPlayChoicesReplayAsTheRulesCorePlaysAnAutoSeat) {
  for (std::uint64_t seed : {1ull, 7ull, 99ull}) {
    for (int seats : {2, 4}) {
      core::BotMatch::Settings settings;
      settings.setup = core::BotMatch::OfflineSetup(core::Mode::Master, seats);
      // Seat 0 is the local seat, here played automatically like the others, so its choices can be
      // compared with a replay made of auto-play moves.
      settings.autoSeats = {0};
      settings.diceSeed = seed;
      auto played = core::BotMatch::Play(settings);
      ASSERT_TRUE(played.finished);
      // Every choice of the local seat was auto-play: count them by replaying with growing lists.
      std::vector<int> autos;
      core::OfflineReplay r;
      // Each -1 stands for a choice left to auto-play. The list grows by one until the replay is
      // valid, so it ends with exactly as many entries as the seat had choices; the bound of 4000
      // stops the loop if that never happens.
      for (int n = 0; n < 4000 && !(r = core::ReplayOfflineMatch(1, seats, seed, autos)).valid; ++n)
        autos.push_back(-1);
      ASSERT_TRUE(r.valid) << "seed " << seed << " seats " << seats;
      // Equal places for every seat, and not just a valid replay, show that both ways of playing
      // reached the same end.
      EXPECT_EQ(r.places, std::vector<int>(played.places.begin(), played.places.end()));
    }
  }
}

TEST_F(WalletTest, OneAccountsCoinsHoldOneStakeWhenTwoDevicesSitAtTwoTablesAtOnce) {
  Player a = NewGuest(), b = NewGuest(), c = NewGuest();
  Fund(a, 5 - eco::kInitialCoinsGuest);  // exactly one stake of 5
  Fund(b, 10 - eco::kInitialCoinsGuest);
  Fund(c, 10 - eco::kInitialCoinsGuest);
  auto a1 = InLobby(a), a2 = InLobby(a), cb = InLobby(b), cc = InLobby(c);
  auto table = [](WsClient& master, WsClient& guest, const std::string& name) {
    master.Send(json::object{{"op", "createRoom"},
                             {"name", name},
                             {"options", {{"maxPlayers", 2}, {"props", {{"m", "ClassicTwoPlayer5"}}}}}});
    ASSERT_TRUE(master.Got("joinedRoom", kWaitMs));
    guest.Send(json::object{{"op", "joinRoom"}, {"name", name}});
    ASSERT_TRUE(guest.Got("joinedRoom", kWaitMs));
  };
  table(*a1, *cb, "stake-a1");
  table(*a2, *cc, "stake-a2");
  // Both tables close at once: both seat lists hold a's account.
  a1->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}});
  a2->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}});
  ASSERT_TRUE(a1->Got("seats", kWaitMs));
  ASSERT_TRUE(a2->Got("seats", kWaitMs));
  // Exactly one device is refused, with its coins; its table is not played and holds nothing.
  auto refused1 = a1->ReceiveOp("error", 1000);
  auto refused2 = a2->ReceiveOp("error", refused1 ? 300 : kWaitMs);
  ASSERT_NE(refused1.has_value(), refused2.has_value());
  const json::object& refusal = refused1 ? *refused1 : *refused2;
  EXPECT_EQ(ErrorOf(refusal), ErrorCode::NotEnoughCoins);
  EXPECT_EQ(std::string(refusal.at("for").as_string()), "seats");
  EXPECT_NE(std::string(refusal.at("message").as_string()).find("stake is 5 coins and you have 0"), std::string::npos)
      << json::serialize(refusal);
  WsClient& calledOff = refused1 ? *cb : *cc;
  auto told = calledOff.ReceiveOp("error", kWaitMs);
  ASSERT_TRUE(told);
  EXPECT_NE(std::string(told->at("message").as_string()).find("not played"), std::string::npos);

  EXPECT_EQ(Balance(a), 0);
  EXPECT_EQ(Balance(refused1 ? b : c), 10);  // the table called off held nothing
  EXPECT_EQ(Balance(refused1 ? c : b), 5);
  EXPECT_EQ(LedgerSum(a), 0);
  int stakeRows = 0;
  auto rows = store_->ListLedger(a.id);
  ASSERT_TRUE(rows.ok());
  for (const auto& row : *rows) stakeRows += row.reason == server::ledger::kStake;
  EXPECT_EQ(stakeRows, 1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(server::RunAdminCommand({"ledger", "check", "--db", options_.db}), 0);
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("every balance equals its ledger"), std::string::npos) << printed;
}

}  // namespace
}  // namespace ludo::testing
