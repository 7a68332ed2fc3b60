// Every refused realtime and chat request gets its error code and changes nothing.
#include "server/core/TokenSigner.h"
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;

// Sends bad input to a running server over its realtime and chat connections and compares each
// answer's error code with a table. The tables hold sign-in messages, raw frames and requests made
// in the wrong state. After the refusals the tests probe the same connection again, to show that a
// refused sign-in granted nothing and that a room's members noticed nothing. One further test
// covers the accepted counterpart, a sign-in whose claimed name is the account's own.
class RefusedRequestsTest : public ServerFixture {};

struct AuthCase {
  // Builds the message at run time, because the player's token and the server's secret exist once
  // the fixture is up, while the table itself is static.
  const char* name;
  std::function<json::object(const Player&, const std::string& secret)> message;
  ErrorCode expected;
};

// Works on its own copy, so the player's real token stays usable. The token must not be empty,
// since back() needs a last character. A token ending in 'A' gets 'B' and any other ending becomes
// 'A', so the result always differs from the input.
std::string Forge(std::string token) {
  // Flip one character of the signature.
  token.back() = token.back() == 'A' ? 'B' : 'A';
  return token;
}

const std::vector<AuthCase>& AuthCases() {
  static const std::vector<AuthCase> cases = {
      {"no token",
       [](const Player&, const std::string&) {
         return json::object{{"op", "auth"}, {"Token", ""}};
       },
       ErrorCode::NotAuthenticated},
      {"forged token",
       [](const Player& p, const std::string&) {
         return json::object{{"op", "auth"}, {"Token", Forge(p.token)}};
       },
       ErrorCode::InvalidToken},
      {"garbage token",
       [](const Player&, const std::string&) {
         return json::object{{"op", "auth"}, {"Token", "abc.def"}};
       },
       ErrorCode::InvalidToken},
      {"session ticket as token",
       [](const Player& p, const std::string&) {
         return json::object{{"op", "auth"}, {"Token", p.ticket}};
       },
       ErrorCode::InvalidToken},
      {"expired token",
       [](const Player& p, const std::string& secret) {
         // Signed with the server's own secret, so the signature holds and age is the one thing
         // wrong: issued 100 seconds ago for 10 seconds, it ran out 90 seconds ago. That is why
         // TokenExpired is expected and not InvalidToken.
         server::TokenSigner signer(secret);
         return json::object{{"op", "auth"},
                             {"Token", signer.Issue(server::TokenKind::Realtime, p.id, server::NowUnix() - 100, 10)}};
       },
       ErrorCode::TokenExpired},
      {"token of a different secret",
       [](const Player& p, const std::string&) {
         // Kind, account and issue time are all acceptable here, which leaves the signing secret
         // as the cause of the refusal.
         server::TokenSigner signer("some-other-secret-entirely");
         return json::object{{"op", "auth"},
                             {"Token", signer.Issue(server::TokenKind::Realtime, p.id, server::NowUnix(), 600)}};
       },
       ErrorCode::InvalidToken},
      {"nickname claim",
       [](const Player& p, const std::string&) {
         // The token is genuine, so the refusal must come from the extra name field alone.
         return json::object{{"op", "auth"}, {"Token", p.token}, {"username", "SOMEONEELSE00001"}};
       },
       ErrorCode::NicknameClaim},
      {"user id claim",
       [](const Player& p, const std::string&) {
         return json::object{{"op", "auth"}, {"Token", p.token}, {"userId", "SOMEONEELSE00001"}};
       },
       ErrorCode::NicknameClaim},
  };
  return cases;
}

TEST_F(RefusedRequestsTest, BadAuthenticationIsRefusedOnBothServicesAndLeavesTheConnectionUnauthenticated) {
  Player p = NewGuest();
  for (const char* path : {"/realtime", "/chat"}) {
    for (const AuthCase& c : AuthCases()) {
      SCOPED_TRACE(std::string(path) + ": " + c.name);
      // Each case gets a fresh connection, so no earlier attempt can influence the answer.
      auto client = Connect(path);
      client->Send(c.message(p, options_.secret));
      EXPECT_EQ(ErrorOf(client->ReceiveOp("error", kWaitMs)), c.expected);
      // A follow-up that needs a signed-in connection, with an operation the service at this path
      // knows: setStatus for chat, joinLobby for realtime. The NotAuthenticated answer proves that
      // the refused sign-in left no rights behind.
      client->Send(json::object{{"op", std::string(path) == "/chat" ? "setStatus" : "joinLobby"}, {"status", 2}});
      EXPECT_EQ(ErrorOf(client->ReceiveOp("error", kWaitMs)), ErrorCode::NotAuthenticated);
    }
  }
}

TEST_F(RefusedRequestsTest, TheServerNamesTheAccountWhateverTheClientWants) {
  Player p = NewGuest();
  auto c = Connect("/realtime");
  // The same username field that is refused with NicknameClaim for a foreign name is accepted when
  // it equals the account's own id.
  c->Send(json::object{{"op", "auth"}, {"Token", p.token}, {"username", p.id}});
  auto ok = c->ReceiveOp("authOk", kWaitMs);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->at("nickname").as_string(), p.id);
  EXPECT_EQ(ok->at("userId").as_string(), p.id);
}

struct BadFrame {
  const char* name;
  // Raw text instead of a JSON object, because some frames are broken JSON that an object could
  // not express.
  std::string text;
  ErrorCode expected;
};

TEST_F(RefusedRequestsTest, MalformedAndOverLimitFramesInARoomChangeNothing) {
  Player a = NewGuest(), b = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b);
  ca->Send(json::object{{"op", "createRoom"}, {"name", "55556666"}, {"options", {{"maxPlayers", 4}}}});
  ASSERT_TRUE(ca->Got("joinedRoom", kWaitMs));
  cb->Send(json::object{{"op", "joinRoom"}, {"name", "55556666"}});
  ASSERT_TRUE(cb->Got("joinedRoom", kWaitMs));
  // Drops what arrived while the room was filling, so that the checks for silence below see the
  // effects of the bad frames alone.
  ca->ClearInbox();
  std::string longText(3000, 'x');
  std::string manyProps = "{\"op\":\"setRoomProps\",\"props\":{";
  // Builds 17 properties, k0 to k16, each with the value 1. The comma goes in front of all but the
  // first, which keeps the JSON well formed, so the frame is refused for its count and not its
  // syntax.
  for (int i = 0; i < 17; ++i) manyProps += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":1";
  manyProps += "}}";
  const std::vector<BadFrame> frames = {
      {"not JSON", "{\"op\":\"raise\",", ErrorCode::MalformedMessage},
      {"not an object", "[1,2,3]", ErrorCode::MalformedMessage},
      {"no op", "{\"code\":50}", ErrorCode::MalformedMessage},
      {"unknown op", "{\"op\":\"teleport\"}", ErrorCode::UnknownOperation},
      {"code out of range", "{\"op\":\"raise\",\"code\":300,\"ct\":\"none\"}", ErrorCode::LimitExceeded},
      {"int content as text", "{\"op\":\"raise\",\"code\":172,\"ct\":\"int\",\"v\":\"2\"}",
       ErrorCode::MalformedMessage},
      {"int over 32 bits", "{\"op\":\"raise\",\"code\":172,\"ct\":\"int\",\"v\":4294967296}", ErrorCode::LimitExceeded},
      {"unknown content type", "{\"op\":\"raise\",\"code\":50,\"ct\":\"float\",\"v\":1.5}",
       ErrorCode::MalformedMessage},
      {"text over the limit", "{\"op\":\"raise\",\"code\":175,\"ct\":\"text\",\"v\":\"" + longText + "\"}",
       ErrorCode::LimitExceeded},
      {"too deep", "{\"op\":\"raise\",\"x\":[[[[[[[[[[1]]]]]]]]]]}", ErrorCode::MalformedMessage},
      {"too many properties", manyProps, ErrorCode::LimitExceeded},
      {"second room while in one", "{\"op\":\"createRoom\",\"name\":\"x\"}", ErrorCode::AlreadyInRoom},
  };
  // All frames go over one connection on purpose: each must be answered with an error while the
  // connection stays open for the next.
  for (const BadFrame& f : frames) {
    SCOPED_TRACE(f.name);
    cb->Send(f.text);
    EXPECT_EQ(ErrorOf(cb->ReceiveOp("error", kWaitMs)), f.expected);
  }
  // A wait of 0 looks just at what has already arrived, so both connections are brought up to date
  // before the checks for silence, the sender's first and then the reader's.
  Barrier(*cb);
  Barrier(*ca);
  EXPECT_FALSE(ca->Got("event", 0));
  EXPECT_FALSE(ca->Got("roomProps", 0));
  // The connection is still usable and the room unchanged.
  cb->Send(json::object{{"op", "raise"}, {"code", 50}, {"ct", "text"}, {"v", "4;1"}});
  auto ev = ca->ReceiveOp("event", kWaitMs);
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->at("v").as_string(), "4;1");

  // An oversized frame closes the offender's connection; the room only sees it leave.
  cb->Send("{\"op\":\"raise\",\"code\":50,\"ct\":\"text\",\"v\":\"" + std::string(20000, 'y') + "\"}");
  // The 3000-character text above was answered with an error and the connection went on; this
  // 20000-character one costs the sender its connection.
  EXPECT_TRUE(cb->WaitClosed(kWaitMs));
  auto left = ca->ReceiveOp("playerLeft", kWaitMs);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->at("nickname").as_string(), b.id);
  Barrier(*ca);
  EXPECT_FALSE(ca->Got("event", 0));
  EXPECT_FALSE(ca->closed());
}

TEST_F(RefusedRequestsTest, OutOfStateRequestsAreAnsweredWithWrongState) {
  Player p = NewGuest();
  // Signed in but in neither a lobby nor a room, which is the state that all the cases below
  // depend on.
  auto c = Connect("/realtime", p.token);
  const std::vector<std::pair<json::object, ErrorCode>> cases = {
      {{{"op", "auth"}, {"Token", p.token}}, ErrorCode::WrongState},
      {{{"op", "leaveLobby"}}, ErrorCode::WrongState},
      {{{"op", "leaveRoom"}}, ErrorCode::NotInRoom},
      {{{"op", "raise"}, {"code", 50}, {"ct", "none"}}, ErrorCode::NotInRoom},
      {{{"op", "setRoomFlags"}, {"isOpen", false}}, ErrorCode::NotInRoom},
      {{{"op", "rejoinRoom"}, {"name", "nope"}}, ErrorCode::RoomNotFound},
  };
  // The cases share one connection, so a refused request that changed the state would also show up
  // as a wrong answer to a later one.
  for (const auto& [message, expected] : cases) {
    SCOPED_TRACE(json::serialize(message));
    c->Send(message);
    EXPECT_EQ(ErrorOf(c->ReceiveOp("error", kWaitMs)), expected);
  }
}

}  // namespace
}  // namespace ludo::testing
