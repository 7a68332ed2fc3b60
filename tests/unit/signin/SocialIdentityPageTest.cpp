/*
 * Checks the static helpers of SocialSdkClient: reading identities out of a login page, mapping
 * graph queries to paths, comparing server addresses and loading secrets from a JSON file. Most
 * cases are pure input and output. The picture test also goes through the shared RemotePictures
 * instance, and the secrets test through a temporary file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/RemotePictures.h"
#include "services/net/SocialSdkClient.h"

namespace {

using services::net::SocialSdkClient;

TEST(SocialIdentityPage, TheLinksOfTheLoginPageAreTheIdentitiesInPageOrderWithTheirNamesUnescaped) {
  const std::string page =
      "<!doctype html><title>Sign in</title><h1>Choose a test identity</h1><ul>"
      "<li><a href=\"/identity/login?id=10002\">Bo Tester</a></li>"
      "<li><a href=\"/identity/login?id=a&amp;b\">Tom &amp; &quot;Jerry&quot; &lt;3&gt;</a></li>"
      "<li><a href=\"/other\">not an identity</a></li></ul>";
  // Only links to /identity/login count, so /other is dropped and two remain. Entities are decoded
  // in the id as well as in the name: "a&amp;b" becomes "a&b".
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

TEST(SocialIdentityPage, PicturesComeOnlyFromTheServerTheGamePlaysOn) {
  using services::net::ServerAddress;
  ServerAddress server{"127.0.0.1", 7450};
  EXPECT_TRUE(SocialSdkClient::SameServer({"127.0.0.1", 7450}, server));
  EXPECT_TRUE(SocialSdkClient::SameServer({"localhost", 7450}, server));
  EXPECT_FALSE(SocialSdkClient::SameServer({"127.0.0.1", 7451}, server));
  EXPECT_FALSE(SocialSdkClient::SameServer({"10.0.0.5", 7450}, server));
  // A player's picture address elsewhere is refused at once, without a request.
  SocialSdkClient client(server);
  // Both flags start at the opposite of the expected result, so the test passes only if the
  // callback has run with false before Load returns.
  bool answered = false, loaded = true;
  engine::RemotePictures::Instance().Load("http://192.0.2.7:80/evil.png", [&](const std::string&, bool ok) {
    answered = true;
    loaded = ok;
  });
  EXPECT_TRUE(answered);
  EXPECT_FALSE(loaded);
}

TEST(SocialIdentityPage, TheSecretsComeFromTheServersIdentitiesFile) {
  auto path = std::filesystem::temp_directory_path() / "ludo-identities-secrets-test.json";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is read.
  std::ofstream(path) << R"({"identities":[{"id":"1","name":"A","secret":"s1"},{"id":"2","name":"B"},7]})";
  auto secrets = SocialSdkClient::ReadIdentitySecrets(path.string());
  std::filesystem::remove(path);
  // Entry "2" has no secret and 7 is not an object; both are skipped without losing entry "1".
  EXPECT_EQ(secrets, (std::map<std::string, std::string>{{"1", "s1"}}));
  EXPECT_TRUE(SocialSdkClient::ReadIdentitySecrets("/nonexistent/identities.json").empty());
}

}  // namespace
