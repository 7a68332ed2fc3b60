// The web backend: bearer tokens and redemption requests visible only to their sender.
#include <fstream>
#include <regex>
#include <sstream>

#include "server/admin/AdminCommands.h"
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;

// Talks to the web routes over HTTP while the operator's side runs in the test process through
// RunAdminCommand. Both work on the database named by options_.db, which is how a credit or an
// approval made here shows up in the running server's answers.
class WebApiTest : public ServerFixture {
 protected:
  // A non-200 answer is recorded and the code goes on, so a body without a token then makes at()
  // throw and ends the test there.
  std::string Register(const std::string& email) {
    HttpResult r = HttpCall(
        "127.0.0.1", port(), "POST", "/api/Register",
        json::serialize(json::object{{"name", "Ann"}, {"email", email}, {"password", "secret6"}, {"isactive", true}}));
    EXPECT_EQ(r.status, 200) << r.body;
    return std::string(r.Json().at("token").as_string());
  }
  /// A signed-in player with coins and the web token of their own web account.
  std::string GamePlayer(std::int64_t coins) {
    // The guest's id is what the admin command credits, and the ticket is what buys the web token
    // below, so token and coins belong to one player.
    Player p = NewGuest();
    EXPECT_EQ(
        ludo::server::RunAdminCommand({"coins", "adjust", p.id, std::to_string(coins), "test", "--db", options_.db}),
        0);
    return std::string(CallOk("GetWebApiToken", {{"Name", "Ann"}}, p.ticket).at("token").as_string());
  }
  HttpResult Redeem(const std::string& token, int coins) {
    json::object body{{"id", 0},
                      {"playerName", "Ann"},
                      {"playerID", ""},
                      {"timeSpan", 1},
                      {"coins", coins},
                      {"accountNumber", "03001234567"},
                      {"accounttype", "jazzCash"},
                      {"bankAccoutName", "jazzCash"},
                      {"accountTitle", "Ann Example"},
                      {"time", "2026-12-23T07:00:00.000Z"},
                      {"status", ""},
                      {"detail", ""}};
    std::map<std::string, std::string> h;
    // An empty token sends no header at all, which lets a test tell a missing token from a forged
    // one.
    if (!token.empty()) h["Authorization"] = "Bearer " + token;
    return HttpCall("127.0.0.1", port(), "POST", "/api/coins/reedemCoins", json::serialize(body), h);
  }
  // The id goes into the query string unescaped, so malformed ids reach the server as written.
  HttpResult Status(const std::string& token, const std::string& id) {
    return HttpCall("127.0.0.1", port(), "GET", "/api/coins/checkStatus?id=" + id, "",
                    {{"Authorization", "Bearer " + token}});
  }
};

TEST_F(WebApiTest, RedemptionIsPendingUntilTheOperatorDecidesAndOnlyItsSenderSeesIt) {
  std::string ann = Register("ann@example.test");
  HttpResult login = HttpCall("127.0.0.1", port(), "POST", "/api/Login",
                              json::serialize(json::object{{"email", "ann@example.test"}, {"password", "secret6"}}));
  ASSERT_EQ(login.status, 200);
  EXPECT_TRUE(login.Json().contains("token"));
  // Replaces the token from registration, because GamePlayer is what credits coins and a
  // redemption of 2500 needs a player who has them.
  ann = GamePlayer(5000);
  std::string bob = GamePlayer(5000);

  HttpResult created = Redeem(ann, 2500);
  ASSERT_EQ(created.status, 200) << created.body;
  // The id comes back as a JSON number, but the status query and the admin command both take it as
  // text.
  std::string id = std::to_string(created.Json().at("id").to_number<std::int64_t>());
  EXPECT_EQ(Status(ann, id).Json().at("status").as_string(), "Pending");
  // Bob's token is valid, so the 404 comes from who owns the request and not from a failed
  // sign-in.
  HttpResult foreign = Status(bob, id);
  EXPECT_EQ(foreign.status, 404);
  EXPECT_EQ(Status(bob, "999999").body, foreign.body) << "another player's request must look like a missing one";

  EXPECT_EQ(ludo::server::RunAdminCommand({"redemptions", "approve", id, "--db", options_.db}), 0);
  EXPECT_EQ(Status(ann, id).Json().at("status").as_string(), "Approved");
  // A non-zero exit code is the refusal: the request was approved above and can't be turned into a
  // rejection.
  EXPECT_NE(ludo::server::RunAdminCommand({"redemptions", "reject", id, "--db", options_.db}), 0) << "decided once";
}

TEST_F(WebApiTest, RefusedRequestsCreateNothing) {
  Register("ann@example.test");
  std::string ann = GamePlayer(5000);
  EXPECT_EQ(Redeem("", 2500).status, 401);
  EXPECT_EQ(Redeem("forged.token", 2500).status, 401);
  // Ann holds 5000 coins, so 1999 is refused for the amount itself and not for lack of balance.
  EXPECT_EQ(Redeem(ann, 1999).status, 400);
  EXPECT_EQ(HttpCall("127.0.0.1", port(), "POST", "/api/Login",
                     json::serialize(json::object{{"email", "ann@example.test"}, {"password", "wrong!!"}}))
                .status,
            401);
  // Same email as the registration at the top of the test; besides the 409, the answer must not
  // hand out a token for the existing account.
  HttpResult again =
      HttpCall("127.0.0.1", port(), "POST", "/api/Register",
               json::serialize(json::object{{"name", "A"}, {"email", "ann@example.test"}, {"password", "secret6"}}));
  EXPECT_EQ(again.status, 409);
  EXPECT_FALSE(again.Json().contains("token"));
  // Has to come after the refused redemptions: had one of them been stored for Ann under id 1,
  // this would find it.
  EXPECT_EQ(Status(ann, "1").status, 404);
  // A malformed id gets 400, which keeps it apart from the 404 for a well-formed but unknown one.
  EXPECT_EQ(Status(ann, "1;DROP").status, 400);
}

TEST_F(WebApiTest, APasswordResetEndsEveryTicketTokenAndOpenConnectionOfTheAccount) {
  CallOk("RegisterPlayFabUser", {{"Email", "eve@example.test"}, {"Password", "oldpass"}});
  json::object login = CallOk("LoginWithEmailAddress", {{"Email", "eve@example.test"}, {"Password", "oldpass"}});
  std::string id(login.at("PlayFabId").as_string());
  std::string ticket(login.at("SessionTicket").as_string());
  ASSERT_EQ(ludo::server::RunAdminCommand({"coins", "adjust", id, "9000", "test", "--db", options_.db}), 0);
  std::string web(CallOk("GetWebApiToken", {{"Name", "Eve"}}, ticket).at("token").as_string());
  std::string realtime(CallOk("GetPhotonAuthenticationToken", {{"PhotonApplicationId", "app"}}, ticket)
                           .at("PhotonCustomAuthenticationToken")
                           .as_string());
  auto open = InLobby(Player{id, ticket, realtime});
  auto chat = Connect("/chat", realtime);
  HttpResult before = Redeem(web, 2500);
  ASSERT_EQ(before.status, 200) << before.body;
  std::string request = std::to_string(before.Json().at("id").to_number<std::int64_t>());

  // A second server on the same store (another node), started before the reset.
  TempDir otherDir;
  server::ServerOptions otherOptions = options_;
  otherOptions.dataDir = otherDir.path().string();
  server::LudoServer other(otherOptions);
  std::string error;
  ASSERT_TRUE(other.Start(error)) << error;

  CallOk("SendAccountRecoveryEmail", {{"Email", "eve@example.test"}});
  std::stringstream mail;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "outbox"))
    mail << std::ifstream(e.path()).rdbuf();
  std::smatch m;
  std::string text = mail.str();
  ASSERT_TRUE(std::regex_search(text, m, std::regex("/recover\\?token=([0-9a-f]{64})")));
  ASSERT_EQ(HttpCall("127.0.0.1", port(), "POST", "/recover", "token=" + std::string(m[1]) + "&password=newpass1",
                     {{"Content-Type", "application/x-www-form-urlencoded"}})
                .status,
            200);

  auto closed = open->ReceiveOp("disconnected", kWaitMs);
  ASSERT_TRUE(closed) << "the open realtime connection is ended";
  EXPECT_EQ(closed->at("cause").as_string(), "SignedOut");
  auto chatClosed = chat->ReceiveOp("disconnected", kWaitMs);
  ASSERT_TRUE(chatClosed) << "the open chat connection is ended";
  EXPECT_EQ(chatClosed->at("cause").as_string(), "SignedOut");
  EXPECT_EQ(Redeem(web, 2500).status, 401) << "the old web token redeems nothing";
  EXPECT_EQ(Status(web, request).status, 401);
  EXPECT_EQ(HttpCall("127.0.0.1", other.port(), "GET", "/api/coins/checkStatus?id=" + request, "",
                     {{"Authorization", "Bearer " + web}})
                .status,
            401)
      << "the other server sees the reset too";
  EXPECT_EQ(BackendErrorOf(HttpCall("127.0.0.1", other.port(), "POST", "/Client/GetUserData", "{}",
                                    {{"X-Authorization", ticket}})),
            ErrorCode::TokenExpired);
  EXPECT_EQ(BackendErrorOf(Call("GetUserData", {}, ticket)), ErrorCode::TokenExpired);
  auto c = Connect("/realtime");
  c->Send(json::object{{"op", "auth"}, {"Token", realtime}});
  EXPECT_EQ(ErrorOf(c->ReceiveOp("error", kWaitMs)), ErrorCode::TokenExpired);

  // The new password's sign-in hands out tokens that work.
  json::object again = CallOk("LoginWithEmailAddress", {{"Email", "eve@example.test"}, {"Password", "newpass1"}});
  std::string fresh(CallOk("GetWebApiToken", {{"Name", "Eve"}}, std::string(again.at("SessionTicket").as_string()))
                        .at("token")
                        .as_string());
  EXPECT_EQ(Status(fresh, request).status, 200);
  other.Stop();
}

}  // namespace
}  // namespace ludo::testing
