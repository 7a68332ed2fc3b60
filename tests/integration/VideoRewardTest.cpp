// Rewarded videos against a real server: the ad network's signed confirmation is paid once, up to
// the daily number of videos; forged, foreign and replayed confirmations are refused and leave
// the balance and the ledger as they were.
#include <atomic>
#include <thread>

#include "protocol/VideoRewardMessages.h"
#include "server/core/TokenSigner.h"
#include "server/store/OpenStore.h"
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;

// Plays the part of a player who watches a video, receives a signed confirmation from
// CompleteRewardedVideo and hands it in with ClaimVideoReward. Requests go to the running server
// over HTTP, while balances and ledger rows are read from a second store opened on the same
// database, so the tests compare what was answered with what was stored. A test takes its balance
// before the claims and measures each result against it.
class VideoRewardTest : public ServerFixture {
 protected:
  // Small enough for a test to reach the cap in a few calls. Configure hands the same number to
  // the server, so the expectations and the limit cannot drift apart.
  static constexpr int kPerDay = 3;
  void Configure(server::ServerOptions& options) override { options.videoRewardsPerDay = kPerDay; }
  void SetUp() override {
    // The base set-up has to run first, because options_.db is read right after it.
    ServerFixture::SetUp();
    std::string error;
    store_ = server::OpenStore(options_.db, error);
    ASSERT_TRUE(store_) << error;
  }
  void TearDown() override {
    // Closes the test's own handle on the database before the fixture is taken down.
    store_.reset();
    ServerFixture::TearDown();
  }
  // An account without a balance reads as -1, so a missing wallet shows up as a wrong number in a
  // comparison.
  std::int64_t Balance(const Player& p) { return store_->GetBalance(p.id)->value_or(-1); }
  std::size_t LedgerRows(const Player& p) { return store_->ListLedger(p.id)->size(); }
  /// The ad network's confirmation of a video `p` watched.
  std::string Watched(const Player& p) {
    return std::string(CallOk("CompleteRewardedVideo", {}, p.ticket).at("Confirmation").as_string());
  }
  // Returns the raw result without checking it, since most callers expect a refusal and some read
  // the message.
  HttpResult Claim(const Player& p, const std::string& confirmation) {
    return Call("ClaimVideoReward", {{"Confirmation", confirmation}}, p.ticket);
  }
  std::unique_ptr<server::Store> store_;
};

TEST_F(VideoRewardTest, AConfirmationPaysTheVideosCoinsOnceEvenWhenSentTwiceAtOnce) {
  Player p = NewGuest();
  const std::int64_t before = Balance(p);
  const std::size_t rows = LedgerRows(p);
  std::string confirmation = Watched(p);

  // Atomic because both threads count into them.
  std::atomic<int> paid{0}, refused{0};
  std::vector<std::thread> devices;
  for (int i = 0; i < 2; ++i)
    devices.emplace_back([&] {
      HttpResult r = Claim(p, confirmation);
      // An answer that is neither a payment nor AlreadyDone is counted in neither tally, so the
      // checks for exactly one of each also catch unexpected errors.
      if (r.status == 200 && BackendErrorOf(r) == ErrorCode::Ok)
        ++paid;
      else if (BackendErrorOf(r) == ErrorCode::AlreadyDone)
        ++refused;
    });
  for (auto& d : devices) d.join();
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(Balance(p), before + protocol::video::kRewardForVideoAd);
  auto ledger = store_->ListLedger(p.id);
  ASSERT_EQ(ledger->size(), rows + 1);
  EXPECT_EQ(ledger->back().reason, "video reward");
  // The literal 2 pins the amount, while the balance check above uses the protocol's constant;
  // both hold only if that constant is 2.
  EXPECT_EQ(ledger->back().amount, 2);

  // Later, once more: still refused, with a message that says so.
  HttpResult again = Claim(p, confirmation);
  EXPECT_EQ(BackendErrorOf(again), ErrorCode::AlreadyDone);
  EXPECT_NE(again.body.find("paid already"), std::string::npos) << again.body;
  EXPECT_EQ(Balance(p), before + 2);
}

TEST_F(VideoRewardTest, ForgedOrForeignConfirmationsPayNothing) {
  Player p = NewGuest(), q = NewGuest();
  std::string mine = Watched(p);
  std::string tampered = mine;
  // Changes the third character from the end to one that surely differs: 'A' becomes 'B', anything
  // else becomes 'A'.
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  server::TokenSigner otherServer("another-secret-of-another-server-012345");
  // Uses the server's secret, so its tokens carry a valid signature and are refused for their kind
  // or their age. The expired one was issued 7200 seconds ago for 3600, so it ran out an hour ago.
  server::TokenSigner sameSecret("integration-test-secret-0123456789");
  struct Case {
    const char* what;
    std::string confirmation;
    const Player* claimer;
    ErrorCode expected;
  };
  const Case cases[] = {
      {"tampered signature", tampered, &p, ErrorCode::InvalidToken},
      {"signed by another server",
       otherServer.Issue(server::TokenKind::VideoReward, p.id + ":abc", server::NowUnix(), 600), &p,
       ErrorCode::InvalidToken},
      {"a token of another kind",
       sameSecret.Issue(server::TokenKind::StoreReceipt, p.id + ":abc", server::NowUnix(), 600), &p,
       ErrorCode::InvalidToken},
      {"another account's video", mine, &q, ErrorCode::NotOwner},
      {"expired", sameSecret.Issue(server::TokenKind::VideoReward, p.id + ":old", server::NowUnix() - 7200, 3600), &p,
       ErrorCode::TokenExpired},
      {"empty", "", &p, ErrorCode::InvalidToken},
  };
  const std::int64_t before = Balance(p), beforeQ = Balance(q);
  const std::size_t rows = LedgerRows(p), rowsQ = LedgerRows(q);
  for (const auto& c : cases) EXPECT_EQ(BackendErrorOf(Claim(*c.claimer, c.confirmation)), c.expected) << c.what;
  EXPECT_EQ(Balance(p), before);
  EXPECT_EQ(Balance(q), beforeQ);
  EXPECT_EQ(LedgerRows(p), rows);
  EXPECT_EQ(LedgerRows(q), rowsQ);
  // The refused ones did not use the video up: its owner is still paid for it.
  EXPECT_EQ(BackendErrorOf(Claim(p, mine)), ErrorCode::Ok);
}

TEST_F(VideoRewardTest, TheDailyNumberOfVideosIsCappedAndTheCountIsTheServers) {
  Player p = NewGuest();
  const std::int64_t before = Balance(p);
  for (int i = 1; i <= kPerDay; ++i) {
    json::object paid = CallOk("ClaimVideoReward", {{"Confirmation", Watched(p)}}, p.ticket);
    // With kPerDay at 3, the first claim gives before + 2 with 2 videos left, and the third gives
    // before + 6 with 0 left.
    EXPECT_EQ(paid.at("Coins").to_number<std::int64_t>(), before + 2 * i);
    EXPECT_EQ(paid.at("VideosLeftToday").to_number<std::int64_t>(), kPerDay - i);
  }
  // Watching still yields a confirmation after the cap is reached; it is the claim that is
  // refused.
  HttpResult capped = Claim(p, Watched(p));
  EXPECT_EQ(BackendErrorOf(capped), ErrorCode::LimitExceeded);
  EXPECT_NE(capped.body.find("Come back tomorrow"), std::string::npos) << capped.body;
  EXPECT_EQ(Balance(p), before + 2 * kPerDay);
  // The player cannot reset the count.
  EXPECT_EQ(BackendErrorOf(Call("UpdateUserData", {{"Data", {{"VideoRewardsToday", "0:0"}}}}, p.ticket)),
            ErrorCode::Forbidden);
  EXPECT_EQ(BackendErrorOf(Claim(p, Watched(p))), ErrorCode::LimitExceeded);
  // Another account has its own count.
  Player q = NewGuest();
  EXPECT_EQ(BackendErrorOf(Claim(q, Watched(q))), ErrorCode::Ok);
}

TEST_F(VideoRewardTest, BothOperationsNeedASession) {
  EXPECT_EQ(BackendErrorOf(Call("CompleteRewardedVideo", {})), ErrorCode::NotAuthenticated);
  // The confirmation is nonsense as well, yet the answer is NotAuthenticated, so the missing
  // session is reported ahead of the bad token.
  EXPECT_EQ(BackendErrorOf(Call("ClaimVideoReward", {{"Confirmation", "x"}})), ErrorCode::NotAuthenticated);
}

}  // namespace
}  // namespace ludo::testing
