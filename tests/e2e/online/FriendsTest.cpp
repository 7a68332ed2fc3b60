// Friends between devices: a friend added on the backend shows on the friends screen with the
// name from their profile, online while their client is connected and offline once it quits.
#include <gtest/gtest.h>

#include "Processes.h"

namespace {

using e2e::Befriend;
using e2e::Client;
using e2e::Str;

// Looks the id up in one "friends" output line. An id that isn't listed gives an empty string, so
// a missing friend fails the "Online" and "Offline" checks alike instead of passing for one of
// them.
std::string FriendStatus(const boost::json::object& line, const std::string& id) {
  for (const auto& f : line.at("friends").as_array())
    if (Str(f.as_object(), "id") == id) return Str(f.as_object(), "status");
  return "";
}

TEST(OnlineFriends, AFriendShowsOnlineWhileConnectedAndOfflineOnceGone) {
  std::string dir = e2e::TestDir("Friends");
  e2e::Server server(dir);
  std::string annId;
  {
    // This run only creates the account. Its exit is awaited below because a later client starts
    // on the same home, "a".
    Client ann(dir, "a", server.address(), "register:ann@example.com:secret1:Ann;quit");
    auto signedIn = ann.WaitFor("signed_in", 30);
    ASSERT_TRUE(signedIn) << ann.Dump();
    annId = Str(*signedIn, "id");
    ASSERT_EQ(ann.process().Wait(std::chrono::seconds(30)), 0);
  }
  // No quit step, so Bo stays connected while Ann reads her list; held by pointer so that the test
  // can end him before its scope does.
  auto bo = std::make_unique<Client>(dir, "b", server.address(), "register:bo@example.com:secret2:Bo");
  auto boIn = bo->WaitFor("signed_in", 30);
  ASSERT_TRUE(boIn) << bo->Dump();
  const std::string boId = Str(*boIn, "id");

  ASSERT_TRUE(Befriend(server.address(), "ann@example.com", "secret1", boId));

  // The plan has no sign-in step: home "a" remembers Ann from the first run.
  Client annAgain(dir, "a", server.address(), "friends");
  auto list = annAgain.WaitFor("friends", 60);
  ASSERT_TRUE(list) << annAgain.Dump();
  // Must stop the test on failure, as the next line indexes the first entry.
  ASSERT_EQ(list->at("friends").as_array().size(), 1u) << annAgain.Dump();
  EXPECT_EQ(Str(list->at("friends").as_array()[0].as_object(), "name"), "Bo");
  EXPECT_EQ(FriendStatus(*list, boId), "Online");
  bo.reset();  // Bo's client ends

  // A fresh home remembers nobody, so this plan signs in by email before it opens the friends
  // screen.
  Client annLater(dir, "c", server.address(), "email:ann@example.com:secret1;friends;quit");
  auto later = annLater.WaitFor("friends", 60);
  ASSERT_TRUE(later) << annLater.Dump();
  EXPECT_EQ(FriendStatus(*later, boId), "Offline");
}

TEST(OnlineFriends, AChallengedFriendAcceptsTheInvitationAndBothPlayThePrivateRoom) {
  std::string dir = e2e::TestDir("Challenge");
  e2e::Server server(dir);
  std::string annId;
  {
    Client ann(dir, "a", server.address(), "register:ann@example.com:secret1:Ann;quit");
    auto signedIn = ann.WaitFor("signed_in", 30);
    ASSERT_TRUE(signedIn) << ann.Dump();
    annId = Str(*signedIn, "id");
    ASSERT_EQ(ann.process().Wait(std::chrono::seconds(30)), 0);
  }
  Client bo(dir, "b", server.address(), "register:bo@example.com:secret2:Bo;accept-invite;auto;leave;quit", 8.0);
  auto boIn = bo.WaitFor("signed_in", 30);
  ASSERT_TRUE(boIn) << bo.Dump();
  const std::string boId = Str(*boIn, "id");
  // Friends both ways: only they invite each other.
  ASSERT_TRUE(Befriend(server.address(), "ann@example.com", "secret1", boId));
  ASSERT_TRUE(Befriend(server.address(), "bo@example.com", "secret2", annId));

  Client ann(dir, "a", server.address(), "challenge:" + boId + ";private-create:Quick:1;auto;leave;quit", 8.0);
  auto room = ann.WaitFor("room", 60, [](const boost::json::object& o) { return o.at("code").is_string(); });
  ASSERT_TRUE(room) << ann.Dump();
  auto invitation = bo.WaitFor("invitation", 60);
  ASSERT_TRUE(invitation) << bo.Dump();
  EXPECT_EQ(Str(*invitation, "text"), "Ann invite you to private room.");
  EXPECT_EQ(Str(*invitation, "room"), Str(*room, "code"));
  EXPECT_EQ(invitation->at("stake").to_number<int64_t>(), 1);
  auto endA = ann.WaitFor("match_end", 300);
  auto endB = bo.WaitFor("match_end", 300);
  ASSERT_TRUE(endA && endB) << ann.Dump() << bo.Dump();
  EXPECT_EQ(Str(*endA, "board"), Str(*endB, "board"));
}

}  // namespace
