// The social sign-in stand-in: access tokens, graph answers, sign-in and linking with ForceLink.
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;

class IdentityTest : public ServerFixture {
 protected:
  void Configure(server::ServerOptions& options) override { options.identityStandIn = true; }
  std::string AccessToken(const std::string& identity) { return IdentityToken(identity); }
  json::object Graph(const std::string& token, const std::string& path) {
    HttpResult r = HttpCall("127.0.0.1", port(), "GET", "/graph/" + path, "", {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json();
  }
};

TEST_F(IdentityTest, GraphPathsAnswerInTheShapeTheGameReads) {
  std::string t = AccessToken("10001");
  json::object me = Graph(t, "me?fields=id,name,email");
  EXPECT_EQ(me.at("name").as_string(), "Ada Tester");
  EXPECT_EQ(me.at("email").as_string(), "ada@example.test");
  std::string url(Graph(t, "me?fields=picture.width(200).height(200)").at("picture").at("data").at("url").as_string());
  std::string prefix = "http://127.0.0.1:" + std::to_string(port());
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  HttpResult png = HttpCall("127.0.0.1", port(), "GET", url.substr(prefix.size()));
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.body.substr(1, 3), "PNG");
  json::array friends =
      Graph(t, "me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)").at("data").as_array();
  ASSERT_EQ(friends.size(), 2u);
  EXPECT_EQ(friends[0].at("name").as_string(), "Bo Tester");
  EXPECT_TRUE(friends[0].at("picture").at("data").as_object().contains("url"));
  EXPECT_EQ(HttpCall("127.0.0.1", port(), "GET", "/graph/me", "", {{"Authorization", "Bearer x.y"}}).status, 401);
}

TEST_F(IdentityTest, SignInCreatesOnceAndLinkingNeedsForceToMoveAnIdentity) {
  std::string t = AccessToken("10002");
  json::object first = CallOk("LoginWithFacebook", {{"AccessToken", t}, {"CreateAccount", true}});
  EXPECT_TRUE(first.at("NewlyCreated").as_bool());
  json::object again = CallOk("LoginWithFacebook", {{"AccessToken", t}, {"CreateAccount", true}});
  EXPECT_FALSE(again.at("NewlyCreated").as_bool());
  EXPECT_EQ(first.at("PlayFabId"), again.at("PlayFabId"));
  EXPECT_EQ(BackendErrorOf(Call("LoginWithFacebook", {{"AccessToken", "forged.token"}, {"CreateAccount", true}})),
            ErrorCode::InvalidToken);

  Player guest = NewGuest();
  EXPECT_EQ(BackendErrorOf(Call("LinkFacebookAccount", {{"AccessToken", t}, {"ForceLink", false}}, guest.ticket)),
            ErrorCode::IdentityLinkedElsewhere);
  CallOk("LinkFacebookAccount", {{"AccessToken", t}, {"ForceLink", true}}, guest.ticket);
  json::object now = CallOk("LoginWithFacebook", {{"AccessToken", t}, {"CreateAccount", true}});
  EXPECT_EQ(now.at("PlayFabId").as_string(), guest.id);

  // Identity friends who play show up as friends when asked for.
  std::string ada = AccessToken("10001");
  json::object adaLogin = CallOk("LoginWithFacebook", {{"AccessToken", ada}, {"CreateAccount", true}});
  std::string adaTicket(adaLogin.at("SessionTicket").as_string());
  json::array withFb = CallOk("GetFriendsList", {{"IncludeFacebookFriends", true}}, adaTicket).at("Friends").as_array();
  ASSERT_EQ(withFb.size(), 1u);
  EXPECT_EQ(withFb[0].at("FriendPlayFabId").as_string(), guest.id);
  EXPECT_TRUE(
      CallOk("GetFriendsList", {{"IncludeFacebookFriends", false}}, adaTicket).at("Friends").as_array().empty());
}

}  // namespace
}  // namespace ludo::testing
