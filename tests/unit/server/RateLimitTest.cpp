// The building blocks of the server's limits, on a hand-driven clock.
#include <gtest/gtest.h>

#include "server/backend/SignInThrottle.h"
#include "server/chat/InvitationPolicy.h"
#include "server/core/Scheduler.h"
#include "server/net/HttpTypes.h"
#include "server/net/RateLimiter.h"
#include "server/realtime/EventThrottle.h"

namespace ludo::server {
namespace {

using std::chrono::milliseconds;

TEST(RateLimitTest, ABucketGivesItsBurstThenRefillsAtItsRateAndSaysWhen) {
  TokenBucket b;
  Rate rate{2, 3};  // two a second, three at once
  Millis retry{0};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(b.Take(Millis(0), rate));
  EXPECT_FALSE(b.Take(Millis(0), rate, &retry));
  // Two tokens a second is one every 500 ms. The refusal at 499 ms therefore names 1 ms, which
  // also shows that a refused try does not push the refill back.
  EXPECT_EQ(retry, Millis(500));
  EXPECT_FALSE(b.Take(Millis(499), rate, &retry));
  EXPECT_EQ(retry, Millis(1));
  EXPECT_TRUE(b.Take(Millis(500), rate));
  // A long pause refills to the burst, never beyond it.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(b.Take(Millis(100000), rate));
  EXPECT_FALSE(b.Take(Millis(100000), rate));
}

TEST(RateLimitTest, KeysHaveTheirOwnBucketsAndTheMapStaysBounded) {
  ManualScheduler clock;
  KeyedRateLimiter limiter(
      Rate{1, 1}, [&] { return clock.Now(); }, 100);
  EXPECT_TRUE(limiter.Take("a"));
  EXPECT_FALSE(limiter.Take("a"));
  EXPECT_TRUE(limiter.Take("b"));
  // A thousand different keys against a bound of 100: the limiter has to drop buckets as new keys
  // arrive.
  for (int i = 0; i < 1000; ++i) limiter.Take("k" + std::to_string(i));
  EXPECT_LE(limiter.KeyCount(), 100u);
}

TEST(RateLimitTest, SignInDelaysGrowFromTheFirstOverTheFreeFailuresUpToTheLongest) {
  ManualScheduler clock;
  SignInLimits limits;
  limits.freeFailuresPerAccount = 2;
  // The address allowance is set far out of reach so that the account's count alone causes the
  // delays below.
  limits.freeFailuresPerAddress = 1000;
  limits.maxDelay = milliseconds(5000);
  SignInThrottle t(limits, [&] { return clock.Now(); });
  t.Failed("ip", "acc");
  t.Failed("ip", "acc");
  EXPECT_FALSE(t.AdmitSignIn("ip", "acc"));
  // Two failures are free. The third costs 1000 ms and each further one doubles it: 2000, 4000,
  // then 8000 cut to the maxDelay of 5000.
  std::int64_t expected[] = {1000, 2000, 4000, 5000, 5000};
  for (std::int64_t wait : expected) {
    t.Failed("ip", "acc");
    auto refused = t.AdmitSignIn("ip", "acc");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, protocol::ErrorCode::RateLimited);
    EXPECT_EQ(refused->retryAfterMs, wait);
    EXPECT_FALSE(t.AdmitSignIn("other-ip", "other-account")) << "someone else is not held up";
    // Moving on by exactly the wait ends the delay but keeps the count, so the next failure in the
    // loop gives the next longer one.
    clock.AdvanceBy(milliseconds(wait));
  }
  EXPECT_FALSE(t.AdmitSignIn("ip", "acc"));
  t.Succeeded("acc");
  // After the success this is failure one of two free ones. Without the reset it would be the
  // eighth and bring the longest delay.
  t.Failed("ip", "acc");
  EXPECT_FALSE(t.AdmitSignIn("ip", "acc")) << "a success starts the count again";
}

TEST(RateLimitTest, AnEventFloodIsRefusedAndThenDisconnectedAndAPauseForgivesIt) {
  EventThrottle t(Rate{10, 2}, 3);
  using V = EventThrottle::Verdict;
  Millis retry{0};
  // The burst of 2 is relayed, the next 3 events are refused within the allowance, and the fourth
  // refusal becomes a disconnect.
  V expected[] = {V::Relay, V::Relay, V::Refuse, V::Refuse, V::Refuse, V::Disconnect};
  for (V v : expected) EXPECT_EQ(t.Admit(Millis(0), &retry), v);
  EventThrottle calm(Rate{10, 2}, 3);
  for (int i = 0; i < 2; ++i) calm.Admit(Millis(0), &retry);
  EXPECT_EQ(calm.Admit(Millis(0), &retry), V::Refuse);
  // Ten events a second give one token every 100 ms, and waiting that long is enough to be relayed
  // again.
  EXPECT_EQ(retry, Millis(100));
  EXPECT_EQ(calm.Admit(Millis(100), &retry), V::Relay);
}

TEST(RateLimitTest, LoopbackAddresses) {
  for (const char* a : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1", "localhost"})
    EXPECT_TRUE(IsLoopback(a)) << a;
  for (const char* a : {"0.0.0.0", "::", "10.0.0.1", "128.0.0.1", "192.168.1.1", "", "127.0.0.1.evil", "fe80::1"})
    EXPECT_FALSE(IsLoopback(a)) << a;
}

// The name is the second field between semicolons. It is replaced even when empty, the later
// fields stay as they are, and a text without that field is returned unchanged.
TEST(RateLimitTest, AnInvitationCarriesTheGivenNameInItsNameField) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"INVITE_TO_PLAY_PRIVATE;Fake;100;12345678", "INVITE_TO_PLAY_PRIVATE;Real;100;12345678"},
      {"INVITE_TO_PLAY_PRIVATE;;100;1", "INVITE_TO_PLAY_PRIVATE;Real;100;1"},
      {"INVITE_TO_PLAY_PRIVATE;Fake", "INVITE_TO_PLAY_PRIVATE;Real"},
      {"INVITE_TO_PLAY_PRIVATE", "INVITE_TO_PLAY_PRIVATE"},
  };
  for (const Case& c : cases) EXPECT_EQ(InvitationPolicy::WithSenderName(c.in, "Real"), c.out) << c.in;
}

}  // namespace
}  // namespace ludo::server
