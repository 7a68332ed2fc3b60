// A table of malformed inputs: each decodes to its typed error, never a crash.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "protocol/BackendMessages.h"
#include "protocol/ChatMessages.h"
#include "protocol/Limits.h"
#include "protocol/RealtimeMessages.h"
#include "protocol/WalletMessages.h"

namespace ludo::protocol {
namespace {

// Runs tables of broken messages through the request decoders and checks the error code each one
// earns. Every row holds a label, the raw text and the expected code; a loop decodes the text,
// requires a refusal and compares the codes. Broken JSON and values of the wrong type count as
// malformed, while values of the right type that are too long or out of range exceed a limit. The
// label is printed on failure, since the rows share one assertion.
struct Case {
  const char* name;
  std::string text;
  ErrorCode expected;
};

TEST(MalformedInputTest, RealtimeRequestsAreRefusedWithTypedErrors) {
  std::string deep(20, '[');
  const std::vector<Case> cases = {
      {"empty", "", ErrorCode::MalformedMessage},
      {"truncated", "{\"op\":\"raise\",\"code\":5", ErrorCode::MalformedMessage},
      {"trailing garbage", "{\"op\":\"ping\"} x", ErrorCode::MalformedMessage},
      {"array", "[]", ErrorCode::MalformedMessage},
      {"op not text", "{\"op\":5}", ErrorCode::MalformedMessage},
      {"op too long", "{\"op\":\"" + std::string(40, 'a') + "\"}", ErrorCode::MalformedMessage},
      {"unknown op", "{\"op\":\"fly\"}", ErrorCode::UnknownOperation},
      {"too deep", "{\"op\":\"ping\",\"x\":" + deep + std::string(20, ']') + "}", ErrorCode::MalformedMessage},
      {"over the frame size", "{\"op\":\"ping\",\"x\":\"" + std::string(kMaxFrameBytes, 'a') + "\"}",
       ErrorCode::MessageTooLarge},
      {"auth without token", "{\"op\":\"auth\"}", ErrorCode::MalformedMessage},
      {"token too long", "{\"op\":\"auth\",\"Token\":\"" + std::string(kMaxTokenLength + 1, 'a') + "\"}",
       ErrorCode::LimitExceeded},
      {"code negative", "{\"op\":\"raise\",\"code\":-1,\"ct\":\"none\"}", ErrorCode::LimitExceeded},
      {"code fractional", "{\"op\":\"raise\",\"code\":5.5,\"ct\":\"none\"}", ErrorCode::MalformedMessage},
      {"no content type", "{\"op\":\"raise\",\"code\":5}", ErrorCode::MalformedMessage},
      {"int content missing", "{\"op\":\"raise\",\"code\":5,\"ct\":\"int\"}", ErrorCode::MalformedMessage},
      {"text content is a number", "{\"op\":\"raise\",\"code\":5,\"ct\":\"text\",\"v\":5}",
       ErrorCode::MalformedMessage},
      {"max players zero", "{\"op\":\"createRoom\",\"name\":\"a\",\"options\":{\"maxPlayers\":0}}",
       ErrorCode::LimitExceeded},
      {"max players five", "{\"op\":\"createRoom\",\"name\":\"a\",\"options\":{\"maxPlayers\":5}}",
       ErrorCode::LimitExceeded},
      {"empty room name", "{\"op\":\"createRoom\",\"name\":\"\"}", ErrorCode::InvalidRequest},
      {"room name too long", "{\"op\":\"joinRoom\",\"name\":\"" + std::string(kMaxRoomNameLength + 1, '1') + "\"}",
       ErrorCode::LimitExceeded},
      {"property value a list", "{\"op\":\"setRoomProps\",\"props\":{\"m\":[1]}}", ErrorCode::MalformedMessage},
      {"property key too long", "{\"op\":\"setRoomProps\",\"props\":{\"" + std::string(33, 'k') + "\":1}}",
       ErrorCode::LimitExceeded},
      {"unknown match mode", "{\"op\":\"joinRandomOrCreate\",\"matchMode\":\"Best\"}", ErrorCode::MalformedMessage},
      {"inactive not bool", "{\"op\":\"leaveRoom\",\"inactive\":1}", ErrorCode::MalformedMessage},
      {"lookup without a code", "{\"op\":\"lookupRoom\"}", ErrorCode::MalformedMessage},
  };
  for (const Case& c : cases) {
    auto r = realtime::DecodeRequest(c.text);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().code, c.expected) << c.name << ": " << r.error().message;
  }
}

TEST(MalformedInputTest, ChatAndBackendBodiesAreRefusedWithTypedErrors) {
  // The channel row lists nine names, a to i, each fine alone: it is their number that is refused.
  const std::vector<Case> chatCases = {
      {"status out of range", "{\"op\":\"setStatus\",\"status\":7}", ErrorCode::LimitExceeded},
      {"ids not a list", "{\"op\":\"addFriends\",\"ids\":\"A\"}", ErrorCode::MalformedMessage},
      {"id not text", "{\"op\":\"addFriends\",\"ids\":[1]}", ErrorCode::MalformedMessage},
      {"message too long",
       "{\"op\":\"privateMessage\",\"target\":\"A\",\"message\":\"" + std::string(kMaxChatMessageLength + 1, 'm') +
           "\"}",
       ErrorCode::LimitExceeded},
      {"too many channels",
       "{\"op\":\"subscribe\",\"channels\":[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\"]}",
       ErrorCode::LimitExceeded},
  };
  for (const Case& c : chatCases) {
    auto r = chat::DecodeRequest(c.text);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().code, c.expected) << c.name;
  }
  // These rows are bodies without an "op", so the caller names the type to decode. The empty key
  // is legal JSON and is refused as a limit, not as malformed.
  const std::vector<Case> dataCases = {
      {"value not text", "{\"Data\":{\"Coins\":5}}", ErrorCode::MalformedMessage},
      {"empty key", "{\"Data\":{\"\":\"5\"}}", ErrorCode::LimitExceeded},
      {"bad permission", "{\"Data\":{},\"Permission\":\"Everyone\"}", ErrorCode::MalformedMessage},
      {"data a list", "{\"Data\":[]}", ErrorCode::MalformedMessage},
  };
  for (const Case& c : dataCases) {
    auto r = backend::DecodeBody<backend::UpdateUserDataRequest>(c.text);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().code, c.expected) << c.name;
  }
  // The text is well formed and the id is a string, but five characters are too few, which is an
  // invalid request and not a malformed one.
  EXPECT_EQ(backend::DecodeBody<backend::LoginWithCustomIDRequest>("{\"CustomId\":\"short\"}").error().code,
            ErrorCode::InvalidRequest);
}

// The checks inside nested messages, lists of them, enums written by name and the texts with a
// check of their own hold on what the server sends as much as on what a client sends.
TEST(MalformedInputTest, ServerMessagesRefuseBadNestedFieldsWithTypedErrors) {
  const std::string room = R"("room":{"name":"r","isOpen":true,"isVisible":true,"maxPlayers":4,"props":{},"master":1,)";
  const std::vector<Case> cases = {
      {"a member's actor negative",
       R"({"op":"joinedRoom","actor":1,)" + room + R"("players":[{"actor":-1,"nickname":"A","userId":"A"}]}})",
       ErrorCode::LimitExceeded},
      {"a member without an id", R"({"op":"joinedRoom","actor":1,)" + room + R"("players":[{"actor":1}]}})",
       ErrorCode::MalformedMessage},
      {"a member that is no object", R"({"op":"joinedRoom","actor":1,)" + room + R"("players":[5]}})",
       ErrorCode::MalformedMessage},
      {"a room without its flags", R"({"op":"joinedRoom","actor":1,"room":{"name":"r"}})", ErrorCode::MalformedMessage},
      {"a seat's avatar out of range",
       R"({"op":"seats","matchId":"m","firstSeat":0,"commitment":"c","seats":[{"actor":1,"id":"A","avatar":1001}]})",
       ErrorCode::LimitExceeded},
      {"five seats", R"({"op":"seats","matchId":"m","firstSeat":0,"commitment":"c","seats":[{},{},{},{},{}]})",
       ErrorCode::MalformedMessage},
      {"an unknown lookup status", R"({"op":"roomLookup","name":"r","status":"ajar"})", ErrorCode::MalformedMessage},
      {"a seat lost for no known reason",
       R"({"op":"seatLost","room":"r","matchId":"m","reason":"gone","place":1,"seats":2,"stake":5,"prize":0})",
       ErrorCode::MalformedMessage},
      {"an error code out of range", R"({"op":"error","code":1001})", ErrorCode::LimitExceeded},
  };
  for (const Case& c : cases) {
    auto r = realtime::DecodeServerMessage(c.text);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().code, c.expected) << c.name << ": " << r.error().message;
  }
  auto data = backend::DecodeBody<backend::UserDataResult>(R"({"Data":{"Coins":"5"}})");
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(data.error().code, ErrorCode::MalformedMessage);
}

// An absent optional field leaves its member at the value its declaration gives, which is not
// always the member's default: a store answer that does not say it is the stand-in's is no test.
TEST(MalformedInputTest, AbsentOptionalFieldsTakeTheirDeclaredValues) {
  auto purchase = backend::DecodeBody<wallet::PurchaseResult>(R"({"Receipt":"r","TransactionId":"t"})");
  ASSERT_TRUE(purchase.ok()) << purchase.error().message;
  EXPECT_FALSE(purchase->testStore);
  auto join = realtime::DecodeRequest(R"({"op":"joinRandomOrCreate","matchMode":""})");
  ASSERT_TRUE(join.ok()) << join.error().message;
  const auto& j = std::get<realtime::JoinRandomOrCreate>(*join);
  EXPECT_EQ(j.matchMode, realtime::MatchMode::FillRoom);
  EXPECT_FALSE(j.options);
  EXPECT_FALSE(j.roomName);
  auto seats = realtime::DecodeServerMessage(
      R"({"op":"seats","matchId":"m","firstSeat":0,"commitment":"c","seats":[{"actor":1,"id":"A","name":null}]})");
  ASSERT_TRUE(seats.ok()) << seats.error().message;
  const auto& seat = std::get<realtime::SeatsFixed>(*seats).seats.at(0);
  EXPECT_EQ(seat.avatar, -1);
  EXPECT_EQ(seat.name, "");
  auto record = backend::DecodeBody<backend::UserDataResult>(R"({"Data":{"Coins":{"Value":"5"}}})");
  ASSERT_TRUE(record.ok()) << record.error().message;
  EXPECT_EQ(record->data.at("Coins").permission, backend::Permission::Public);
}

TEST(MalformedInputTest, ResumeHeadersOverTheFramesLimitsOrWithoutABearerAreIgnoredWhole) {
  using Resume = realtime::HandshakeResume;
  using Headers = std::map<std::string, std::string, std::less<>>;
  const Headers good = {{std::string(Resume::kAuthorization), "Bearer tok.mac"},
                        {std::string(Resume::kDeviceKey), "key-1"},
                        {std::string(Resume::kResume), "r-1"},
                        {std::string(Resume::kRejoinRoom), "room-1"}};
  auto read = [](const Headers& h) {
    return realtime::ReadHandshakeResume([&](std::string_view name) {
      auto it = h.find(name);
      return it == h.end() ? std::string() : it->second;
    });
  };
  auto resume = read(good);
  ASSERT_TRUE(resume);
  EXPECT_EQ(resume->auth.token, "tok.mac");
  EXPECT_EQ(resume->auth.deviceKey.value_or(""), "key-1");
  EXPECT_EQ(resume->resumeId, "r-1");
  EXPECT_EQ(resume->rejoinRoom, "room-1");
  struct Case {
    const char* what;
    std::string_view header;
    std::string value;
  };
  for (const Case& c :
       {Case{"no bearer", Resume::kAuthorization, "Basic dG9r"},
        Case{"an empty token", Resume::kAuthorization, "Bearer "},
        Case{"a token over its limit", Resume::kAuthorization, "Bearer " + std::string(kMaxTokenLength + 1, 't')},
        Case{"a device key over its limit", Resume::kDeviceKey, std::string(kMaxIdLength + 1, 'k')},
        Case{"a room over its limit", Resume::kRejoinRoom, std::string(kMaxRoomNameLength + 1, 'r')},
        Case{"a return over its limit", Resume::kResume, std::string(Resume::kMaxResumeId + 1, 'i')}}) {
    Headers h = good;
    h[std::string(c.header)] = c.value;
    EXPECT_FALSE(read(h)) << c.what;
  }
  // The version is the auth's: none says 1 (absent), a number is read, anything else is one no
  // server speaks (0), so the auth is refused for its version, not taken for version 1.
  EXPECT_FALSE(resume->auth.version);
  for (auto [value, version] : {std::pair{"2", 2}, std::pair{"v2", 0}, std::pair{"99999999", 0}}) {
    Headers h = good;
    h[std::string(Resume::kVersion)] = value;
    auto r = read(h);
    ASSERT_TRUE(r) << value;
    EXPECT_EQ(r->auth.version.value_or(-1), version) << value;
  }
}

}  // namespace
}  // namespace ludo::protocol
