// The bounds between the network and the store: the work queues' shares, the sign-in locks and
// the chat's friendship cache, on a hand-driven clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/backend/SignInThrottle.h"
#include "server/chat/FriendshipCache.h"
#include "server/core/Scheduler.h"
#include "server/net/WorkAdmission.h"

namespace ludo::server {
namespace {

using std::chrono::milliseconds;

TEST(BoundedWorkTest, AQueueAdmitsWithinItsBoundItsKeysSharesAndItsReserve) {
  // capacity 6, 2 a key, the last 2 places for priority work.
  struct Step {
    const char* key;
    bool priority;
    bool admitted;
    const char* why;
  };
  const std::vector<Step> steps = {
      {"a", false, true, "a key's first"},
      {"a", false, true, "a key's second"},
      {"a", false, false, "a key's share is 2"},
      {"a", true, false, "priority does not widen a key's share"},
      {"b", false, true, ""},
      {"c", false, true, "4 in use: the unreserved places are full"},
      {"d", false, false, "only priority work takes the reserve"},
      {"", false, false, "an exempt caller still meets the bound"},
      {"d", true, true, "priority takes a reserved place"},
      {"e", true, true, "and the last one"},
      {"f", true, false, "the bound holds for priority work too"},
  };
  WorkAdmission q({6, 2, 2});
  for (const Step& s : steps) EXPECT_EQ(q.Enter(s.key, s.priority), s.admitted) << s.key << ": " << s.why;
  EXPECT_EQ(q.InUse(), 6);
  q.Leave("a");
  EXPECT_FALSE(q.Enter("g")) << "a freed place below the reserve goes to priority work first";
  EXPECT_TRUE(q.Enter("a", true)) << "the key's share is free again";
  for (const char* k : {"a", "a", "b", "c", "d", "e"}) q.Leave(k);
  EXPECT_EQ(q.InUse(), 0);
  EXPECT_TRUE(q.Enter("a"));
  EXPECT_TRUE(q.Enter("a"));
}

TEST(BoundedWorkTest, AnExemptKeyHasNoShareButTheBound) {
  WorkAdmission q({3, 1, 0});
  EXPECT_TRUE(q.Enter(""));
  EXPECT_TRUE(q.Enter(""));
  EXPECT_TRUE(q.Enter("x"));
  EXPECT_FALSE(q.Enter(""));
}

class SignInLocksTest : public ::testing::Test {
 protected:
  SignInLocksTest() {
    limits_.freeFailuresPerAccount = 3;
    limits_.freeFailuresPerAddress = 1000;
    limits_.addressesBeforeAccountDelay = 4;
    limits_.attemptsPerAddress = Rate{1000, 1000};
  }
  bool Admitted(const std::string& address, const std::string& account) {
    return !throttle_.AdmitSignIn(address, account).has_value();
  }
  ManualScheduler clock_;
  SignInLimits limits_;
  SignInThrottle throttle_{limits_, [this] { return clock_.Now(); }};
};

TEST_F(SignInLocksTest, AStrangersGuessesLockOnlyThemOutOfTheAccount) {
  throttle_.Succeeded("owner-ip", "owner");
  // One wrong guess a delay window, for a minute, from one address.
  for (int i = 0; i < 60; ++i) {
    if (Admitted("stranger", "owner")) throttle_.Failed("stranger", "owner");
    clock_.AdvanceBy(milliseconds(1000));
  }
  EXPECT_FALSE(Admitted("stranger", "owner"));
  struct Case {
    const char* address;
    bool admitted;
  } cases[] = {{"owner-ip", true}, {"new-phone", true}, {"stranger", false}};
  for (const Case& c : cases) EXPECT_EQ(Admitted(c.address, "owner"), c.admitted) << c.address;
}

TEST_F(SignInLocksTest, ManyFailingAddressesLockTheAccountExceptWhereItSignedInBefore) {
  throttle_.Succeeded("owner-ip", "owner");
  for (int a = 0; a < 3; ++a) throttle_.Failed("bot" + std::to_string(a), "owner");
  EXPECT_TRUE(Admitted("new-phone", "owner")) << "three addresses are not yet many";
  throttle_.Failed("bot3", "owner");
  for (int a = 4; a < 10; ++a) throttle_.Failed("bot" + std::to_string(a), "owner");
  EXPECT_FALSE(Admitted("new-phone", "owner")) << "ten failing addresses: the account waits";
  EXPECT_FALSE(Admitted("bot99", "owner"));
  EXPECT_TRUE(Admitted("owner-ip", "owner")) << "never at an address the owner signed in from";
  EXPECT_TRUE(Admitted("new-phone", "someone-else"));
}

TEST_F(SignInLocksTest, AResetPasswordEndsEveryDelayOfTheAccount) {
  for (int i = 0; i < 6; ++i) throttle_.Failed("stranger", "owner");
  for (int a = 0; a < 10; ++a) throttle_.Failed("bot" + std::to_string(a), "owner");
  ASSERT_FALSE(Admitted("stranger", "owner"));
  ASSERT_FALSE(Admitted("new-phone", "owner"));
  throttle_.Cleared("owner");
  EXPECT_TRUE(Admitted("stranger", "owner"));
  EXPECT_TRUE(Admitted("new-phone", "owner"));
}

TEST_F(SignInLocksTest, ARightPasswordEndsItsAddresssDelayAndMarksTheAddressAsKnown) {
  EXPECT_FALSE(throttle_.SucceededBefore("home"));
  for (int i = 0; i < 4; ++i) throttle_.Failed("home", "owner");
  for (int i = 0; i < 4; ++i) throttle_.Failed("stranger", "owner");
  ASSERT_FALSE(Admitted("home", "owner"));
  clock_.AdvanceBy(milliseconds(1000));
  throttle_.Succeeded("home", "owner");
  EXPECT_TRUE(throttle_.SucceededBefore("home"));
  EXPECT_FALSE(throttle_.SucceededBefore("stranger"));
  throttle_.Failed("home", "owner");
  EXPECT_TRUE(Admitted("home", "owner")) << "the count at home starts again";
  throttle_.Failed("stranger", "owner");
  EXPECT_FALSE(Admitted("stranger", "owner")) << "the stranger's does not";
}

TEST(BoundedWorkTest, AFriendshipAnswerIsKeptForItsTimeEitherWayRoundUntilTheFriendsChange) {
  ManualScheduler clock;
  FriendshipCache cache(3, milliseconds(1000));
  cache.Remember("a", "b", false, clock.Now());
  EXPECT_EQ(cache.Find("b", "a", clock.Now()), false);
  cache.Forget("b", "a");
  EXPECT_FALSE(cache.Find("a", "b", clock.Now()).has_value()) << "a change of friends forgets the answer";
  cache.Remember("a", "b", true, clock.Now());
  clock.AdvanceBy(milliseconds(999));
  EXPECT_EQ(cache.Find("a", "b", clock.Now()), true);
  clock.AdvanceBy(milliseconds(1));
  EXPECT_FALSE(cache.Find("a", "b", clock.Now()).has_value()) << "an old answer is asked again";
  for (int i = 0; i < 100; ++i) cache.Remember("a", "x" + std::to_string(i), false, clock.Now());
  EXPECT_LE(cache.size(), 3u);
  EXPECT_EQ(cache.Find("a", "x99", clock.Now()), false) << "the newest answer is kept";
}

}  // namespace
}  // namespace ludo::server
