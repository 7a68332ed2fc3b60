#include <gtest/gtest.h>

#include "services/net/SocialSdkClient.h"

namespace {

using services::net::SocialSdkClient;

TEST(SocialIdentityPage, TheLinksOfTheLoginPageAreTheIdentitiesInPageOrderWithTheirNamesUnescaped) {
  const std::string page =
      "<!doctype html><title>Sign in</title><h1>Choose a test identity</h1><ul>"
      "<li><a href=\"/identity/login?id=10002\">Bo Tester</a></li>"
      "<li><a href=\"/identity/login?id=a&amp;b\">Tom &amp; &quot;Jerry&quot; &lt;3&gt;</a></li>"
      "<li><a href=\"/other\">not an identity</a></li></ul>";
  auto identities = SocialSdkClient::ParseIdentityPage(page);
  ASSERT_EQ(identities.size(), 2u);
  EXPECT_EQ(identities[0].id, "10002");
  EXPECT_EQ(identities[0].name, "Bo Tester");
  EXPECT_EQ(identities[1].id, "a&b");
  EXPECT_EQ(identities[1].name, "Tom & \"Jerry\" <3>");
  // A page cut off in the middle of a link yields the links before it.
  EXPECT_EQ(SocialSdkClient::ParseIdentityPage(page.substr(0, page.find("Tom"))).size(), 1u);
  EXPECT_TRUE(SocialSdkClient::ParseIdentityPage("<html></html>").empty());
}

TEST(SocialIdentityPage, GraphQueriesWithAndWithoutTheLeadingSlashReachTheGraphPaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"/me?fields=id,name,email", "/graph/me?fields=id,name,email"},
      {"me?fields=name", "/graph/me?fields=name"},
      {"/me/invitable_friends?limit=5000", "/graph/me/invitable_friends?limit=5000"},
  };
  for (const auto& [query, target] : cases) EXPECT_EQ(SocialSdkClient::GraphTarget(query), target) << query;
}

}  // namespace
