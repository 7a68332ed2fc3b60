// The social sign-in, end to end: a real client signs in with a test identity of the server's
// sign-in stand-in (and a guest links one), and a second run of the same client signs in by itself.
#include <gtest/gtest.h>

#include "Processes.h"

namespace {

using e2e::Client;
using e2e::Str;

/// The names of the social friends a "friends" line lists.
std::vector<std::string> SocialFriends(const boost::json::object& line) {
  std::vector<std::string> names;
  for (const auto& f : line.at("friends").as_array())
    if (f.as_object().contains("social")) names.push_back(Str(f.as_object(), "name"));
  return names;
}

TEST(OnlineSocialSignIn, ATestIdentitySignsInWithItsNameAndTheNextRunSignsInByItself) {
  std::string dir = e2e::TestDir("SocialSignIn");
  e2e::Server server(dir);
  std::string id;
  {
    Client first(dir, "bo", server.address(), "social:10002;quit");
    auto signedIn = first.WaitFor("signed_in", 60);
    ASSERT_TRUE(signedIn) << first.Dump();
    EXPECT_EQ(Str(*signedIn, "name"), "Bo Tester");
    EXPECT_EQ(signedIn->at("coins").as_int64(), 5);
    id = Str(*signedIn, "id");
    ASSERT_EQ(first.process().Wait(std::chrono::seconds(30)), 0) << first.Dump();
  }
  // No sign-in step: the plan only opens the friends screen, so the menu is reached unaided.
  Client again(dir, "bo", server.address(), "friends;quit");
  auto signedIn = again.WaitFor("signed_in", 60);
  ASSERT_TRUE(signedIn) << again.Dump();
  EXPECT_EQ(Str(*signedIn, "id"), id);
  EXPECT_EQ(Str(*signedIn, "name"), "Bo Tester");
  auto friends = again.WaitFor("friends", 60);
  ASSERT_TRUE(friends) << again.Dump();
  EXPECT_EQ(SocialFriends(*friends), std::vector<std::string>{"Ada Tester"});
}

TEST(OnlineSocialSignIn, AGuestWhoLinksAnIdentityKeepsTheAccountWithFiveCoinsMore) {
  std::string dir = e2e::TestDir("SocialLink");
  e2e::Server server(dir);
  std::string id;
  {
    Client guest(dir, "cy", server.address(), "guest;link:10003;quit");
    auto signedIn = guest.WaitFor("signed_in", 60);
    ASSERT_TRUE(signedIn) << guest.Dump();
    id = Str(*signedIn, "id");
    auto linked = guest.WaitFor("linked", 60);
    ASSERT_TRUE(linked) << guest.Dump();
    EXPECT_EQ(linked->at("coins").as_int64(), signedIn->at("coins").as_int64() + 5);
    EXPECT_EQ(Str(*linked, "name"), "Cy Tester");
    auto profile = guest.WaitFor("profile", 30);
    ASSERT_TRUE(profile) << guest.Dump();
    EXPECT_EQ(profile->at("coins").as_int64(), linked->at("coins").as_int64());
    ASSERT_EQ(guest.process().Wait(std::chrono::seconds(30)), 0) << guest.Dump();
  }
  Client again(dir, "cy", server.address(), "friends;quit");
  auto signedIn = again.WaitFor("signed_in", 60);
  ASSERT_TRUE(signedIn) << again.Dump();
  EXPECT_EQ(Str(*signedIn, "id"), id);  // the guest's account, reached through the identity
  EXPECT_EQ(Str(*signedIn, "name"), "Cy Tester");
}

}  // namespace
