// Attacks on the social sign-in stand-in: it is off unless asked for, serves loopback only unless
// the operator insists, and hands a token only to whoever shows the identity's own secret.
#include <sys/stat.h>

#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;

class StandInOffTest : public ServerFixture {};

TEST_F(StandInOffTest, WithoutTheFlagNoTokenIsHandedOutAndForgedOnesSignNobodyIn) {
  EXPECT_EQ(HttpCall("127.0.0.1", port(), "GET", "/identity/login?id=10001").status, 404);
  EXPECT_EQ(HttpCall("127.0.0.1", port(), "POST", "/identity/login", "id=10001&secret=" + IdentitySecret("10001")).status,
            404);
  EXPECT_EQ(HttpCall("127.0.0.1", port(), "GET", "/graph/me").status, 404);
  // The backend still works for everyone else.
  NewGuest();
}

TEST(StandInBindTest, OutsideLoopbackTheServerRefusesToStartUnlessInsistedOn) {
  TempDir dir;
  server::ServerOptions options;
  options.dataDir = dir.path().string();
  options.db = "sqlite:" + (dir.path() / "ludo.db").string();
  options.secret = "integration-test-secret-0123456789";
  options.quiet = true;
  options.bind = "0.0.0.0";
  options.identityStandIn = true;
  server::LudoServer server(options);
  std::string error;
  EXPECT_FALSE(server.Start(error));
  EXPECT_NE(error.find("--identity-stand-in-beyond-loopback"), std::string::npos) << error;
}

class StandInOnTest : public ServerFixture {
 protected:
  void Configure(server::ServerOptions& options) override { options.identityStandIn = true; }
};

TEST_F(StandInOnTest, ATokenNeedsTheIdentitysOwnSecret) {
  // The old way of asking for any identity's token by its id alone.
  HttpResult byId = HttpCall("127.0.0.1", port(), "GET", "/identity/login?id=10001");
  EXPECT_EQ(byId.status, 405);
  EXPECT_FALSE(byId.Json().contains("access_token"));
  struct Case {
    std::string form;
    int status;
  } cases[] = {
      {"id=10001", 401},
      {"id=10001&secret=", 401},
      {"id=10001&secret=" + IdentitySecret("10002"), 401},  // another identity's secret
      {"id=99999&secret=" + IdentitySecret("10001"), 401},  // an unknown identity
      {"id=10001&secret=" + IdentitySecret("10001"), 200},
  };
  for (const Case& c : cases) {
    HttpResult r = HttpCall("127.0.0.1", port(), "POST", "/identity/login", c.form);
    EXPECT_EQ(r.status, c.status) << c.form << ": " << r.body;
    EXPECT_EQ(r.Json().contains("access_token"), c.status == 200) << c.form;
  }
  // The page still lists the identities to choose from, with no secret on it.
  HttpResult page = HttpCall("127.0.0.1", port(), "GET", "/identity/login");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body.find(IdentitySecret("10001")), std::string::npos);
}

TEST_F(StandInOnTest, TheWrittenSecretsAreReadableByTheServersUserOnlyAndDifferPerIdentity) {
  struct stat st{};
  ASSERT_EQ(::stat((dir_.path() / "identities.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_GE(IdentitySecret("10001").size(), 32u);
  EXPECT_NE(IdentitySecret("10001"), IdentitySecret("10002"));
}

TEST_F(StandInOnTest, AnAttackerWithoutTheSecretCannotTakeOverALinkedAccount) {
  std::string ada = IdentityToken("10001");
  json::object victim = CallOk("LoginWithFacebook", {{"AccessToken", ada}, {"CreateAccount", true}});
  Player attacker = NewGuest();
  HttpResult stolen = HttpCall("127.0.0.1", port(), "POST", "/identity/login", "id=10001&secret=guess");
  ASSERT_EQ(stolen.status, 401);
  // Without a token of its own, ForceLink has nothing to move.
  EXPECT_EQ(BackendErrorOf(Call("LinkFacebookAccount", {{"AccessToken", ""}, {"ForceLink", true}}, attacker.ticket)),
            ErrorCode::NotAuthenticated);
  json::object again = CallOk("LoginWithFacebook", {{"AccessToken", ada}, {"CreateAccount", true}});
  EXPECT_EQ(again.at("PlayFabId"), victim.at("PlayFabId"));
}

}  // namespace
}  // namespace ludo::testing
