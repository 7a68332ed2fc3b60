// Input the services do not take: binary WebSocket frames where text is expected, and requests
// without the body they need. Nothing of it reaches a service, and the answer says what is wrong.
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;

class InputAttackTest : public ServerFixture {};

TEST_F(InputAttackTest, ABinaryFrameClosesTheConnectionAndNothingOfItIsRead) {
  Player a = NewGuest();
  for (std::string path : {"/realtime", "/chat"}) {
    auto c = Connect(path);
    // The same bytes as text would authenticate; as a binary frame they are refused.
    c->SendBinary(json::serialize(json::object{{"op", "auth"}, {"Token", a.token}}));
    EXPECT_TRUE(c->WaitClosed(kWaitMs)) << path;
    EXPECT_FALSE(c->Got("authOk", 0)) << path;
    EXPECT_FALSE(c->Got("connected", 0)) << path;
  }
  // Text still works.
  InLobby(a);
}

TEST_F(InputAttackTest, AnEmptyBodyIsRefusedWhereOneIsNeeded) {
  Player a = NewGuest();
  struct Case {
    std::string target;
    std::string ticket;
  } cases[] = {
      {"/Client/LoginWithCustomID", ""},
      {"/Client/UpdateUserData", a.ticket},
      {"/Client/GetUserData", a.ticket},
      {"/api/Register", ""},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> headers;
    if (!c.ticket.empty()) headers["X-Authorization"] = c.ticket;
    HttpResult r = HttpCall("127.0.0.1", port(), "POST", c.target, "", headers);
    EXPECT_EQ(r.status, 400) << c.target << ": " << r.body;
    EXPECT_NE(r.body.find("MalformedMessage"), std::string::npos) << c.target << ": " << r.body;
  }
  // "{}" is a body: an empty request object where every field is optional.
  CallOk("GetUserData", {}, a.ticket);
}

}  // namespace
}  // namespace ludo::testing
