// Floods against a real server: password guessing, hashing floods, recovery mail floods, socket
// floods. Each is refused or limited with a RateLimited answer and a retry time, and an honest
// player's requests keep their answers. The limits run on a hand-driven clock.
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "server/core/Scheduler.h"
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;
using std::chrono::milliseconds;

class LimitsAttackTest : public ServerFixture {
 protected:
  void Configure(server::ServerOptions& options) override {
    options.clock = [this] { return clock_.Now(); };
  }
  HttpResult SignIn(const std::string& email, const std::string& password) {
    return Call("LoginWithEmailAddress", {{"Email", email}, {"Password", password}});
  }
  static std::int64_t RetryAfterMs(const HttpResult& r) {
    json::object o = r.Json();
    return o.contains("retryAfterMs") ? o.at("retryAfterMs").to_number<std::int64_t>() : 0;
  }
  std::vector<std::filesystem::path> Mails() {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "outbox", ec)) out.push_back(e.path());
    return out;
  }
  static std::string LinkToken(const std::filesystem::path& mail) {
    std::ifstream in(mail);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    std::string s = text.str();
    return std::regex_search(s, m, std::regex("/recover\\?token=([0-9a-f]{64})")) ? std::string(m[1]) : "";
  }
  server::ManualScheduler clock_;
};

TEST_F(LimitsAttackTest, GuessingPasswordsMeetsAGrowingDelayAndTheRightOneWaitsItOut) {
  CallOk("RegisterPlayFabUser", {{"Email", "victim@example.test"}, {"Password", "rightpass"}});
  CallOk("RegisterPlayFabUser", {{"Email", "honest@example.test"}, {"Password", "honestpass"}});
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(BackendErrorOf(SignIn("victim@example.test", "guess" + std::to_string(i))),
              ErrorCode::InvalidCredentials);
  // The fourth wrong password starts the delay; from then on nothing is even checked.
  EXPECT_EQ(BackendErrorOf(SignIn("victim@example.test", "guess3")), ErrorCode::InvalidCredentials);
  HttpResult refused = SignIn("Victim@Example.test", "rightpass");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(BackendErrorOf(refused), ErrorCode::RateLimited);
  EXPECT_EQ(RetryAfterMs(refused), 1000);
  EXPECT_EQ(refused.headers["retry-after"], "1");
  // Another player signing in from the same address is not held up by the victim's lock.
  CallOk("LoginWithEmailAddress", {{"Email", "honest@example.test"}, {"Password", "honestpass"}});
  // Each further failure doubles the wait: 1 s, 2 s, 4 s.
  clock_.AdvanceBy(milliseconds(1000));
  EXPECT_EQ(BackendErrorOf(SignIn("victim@example.test", "guess4")), ErrorCode::InvalidCredentials);
  EXPECT_EQ(RetryAfterMs(SignIn("victim@example.test", "rightpass")), 2000);
  clock_.AdvanceBy(milliseconds(2000));
  EXPECT_EQ(BackendErrorOf(SignIn("victim@example.test", "guess5")), ErrorCode::InvalidCredentials);
  EXPECT_EQ(RetryAfterMs(SignIn("victim@example.test", "rightpass")), 4000);
  // Once the wait is over the right password works, and it ends the delay.
  clock_.AdvanceBy(milliseconds(4000));
  CallOk("LoginWithEmailAddress", {{"Email", "victim@example.test"}, {"Password", "rightpass"}});
  EXPECT_EQ(BackendErrorOf(SignIn("victim@example.test", "guess6")), ErrorCode::InvalidCredentials);
}

TEST_F(LimitsAttackTest, OneAddressRunsOutOfSignInsAndNewAccountsWithAnAnswerThatSaysWhen) {
  CallOk("RegisterPlayFabUser", {{"Email", "a@example.test"}, {"Password", "rightpass"}});
  int allowed = 0;
  HttpResult last;
  for (int i = 0; i < 100 && (last = SignIn("nobody" + std::to_string(i) + "@example.test", "x")).status != 429; ++i)
    ++allowed;
  EXPECT_GT(allowed, 5);
  EXPECT_LT(allowed, 100);
  EXPECT_EQ(BackendErrorOf(last), ErrorCode::RateLimited);
  EXPECT_GT(RetryAfterMs(last), 0);
  // Registrations of guest accounts have their own, smaller budget.
  int created = 0;
  for (int i = 0; i < 100; ++i) {
    HttpResult r =
        Call("LoginWithCustomID", {{"CustomId", "flood-guest-device-" + std::to_string(i)}, {"CreateAccount", true}});
    if (r.status != 200) {
      EXPECT_EQ(BackendErrorOf(r), ErrorCode::RateLimited) << r.body;
      break;
    }
    ++created;
  }
  EXPECT_LT(created, 100);
  // The budget comes back with time.
  clock_.AdvanceBy(milliseconds(60000));
  CallOk("LoginWithEmailAddress", {{"Email", "a@example.test"}, {"Password", "rightpass"}});
}

TEST_F(LimitsAttackTest, AHashingFloodIsRefusedAsBusyAndNeverHoldsUpOtherCalls) {
  Player honest = NewGuest();
  // 100 concurrent registrations: at most the hashing lane's queue (64) waits; the rest are
  // answered busy at once.
  std::vector<std::future<HttpResult>> flood;
  for (int i = 0; i < 100; ++i)
    flood.push_back(std::async(std::launch::async, [this, i] {
      return HttpCall("127.0.0.1", port(), "POST", "/Client/RegisterPlayFabUser",
                      json::serialize(json::object{{"Email", "f" + std::to_string(i) + "@example.test"},
                                                   {"Password", "password" + std::to_string(i)}}));
    }));
  // Meanwhile the other calls are served by threads the hashing never takes.
  for (int i = 0; i < 20; ++i) CallOk("GetUserData", {}, honest.ticket);
  bool floodStillHashing = std::any_of(flood.begin(), flood.end(), [](auto& f) {
    return f.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
  });
  EXPECT_TRUE(floodStillHashing) << "the other calls waited for the hashing to drain";
  int busy = 0, done = 0;
  for (auto& f : flood) {
    HttpResult r = f.get();
    if (r.status == 503) {
      ++busy;
      EXPECT_EQ(BackendErrorOf(r), ErrorCode::ServiceUnavailable);
      EXPECT_EQ(RetryAfterMs(r), 1000);
    } else {
      ++done;
    }
  }
  EXPECT_EQ(busy + done, 100);
  EXPECT_GT(busy, 0);
}

TEST_F(LimitsAttackTest, RecoveryMailsAreLimitedAndAnsweredAlikeForKnownAndUnknownAddresses) {
  CallOk("RegisterPlayFabUser", {{"Email", "cat@example.test"}, {"Password", "oldpass"}});
  HttpResult known = Call("SendAccountRecoveryEmail", {{"Email", "cat@example.test"}});
  HttpResult unknown = Call("SendAccountRecoveryEmail", {{"Email", "dog@example.test"}});
  EXPECT_EQ(known.status, unknown.status);
  EXPECT_EQ(known.body, unknown.body);
  // 300 asks for one address: three mails, then a RateLimited answer with the wait. An unknown
  // address runs out alike, so the limit tells nothing either.
  for (std::string email : {"cat@example.test", "dog@example.test"}) {
    int answered = 1;
    HttpResult r;
    for (int i = 0; i < 300 && (r = Call("SendAccountRecoveryEmail", {{"Email", email}})).status == 200; ++i)
      ++answered;
    EXPECT_EQ(answered, 3) << email;
    EXPECT_EQ(BackendErrorOf(r), ErrorCode::RateLimited);
    EXPECT_GT(RetryAfterMs(r), 0);
  }
  EXPECT_EQ(Mails().size(), 3u);
  // Many addresses from one place meet the address's own limit.
  int other = 0;
  for (int i = 0; i < 50; ++i)
    if (Call("SendAccountRecoveryEmail", {{"Email", "x" + std::to_string(i) + "@example.test"}}).status == 200) ++other;
  EXPECT_LT(other, 50);
}

TEST_F(LimitsAttackTest, TheNewestResetLinkIsTheOnlyLiveOneAndAResetSignsEveryDeviceOut) {
  json::object reg = CallOk("RegisterPlayFabUser", {{"Email", "cat@example.test"}, {"Password", "oldpass"}});
  std::string oldTicket(reg.at("SessionTicket").as_string());
  std::string oldToken(
      CallOk("GetPhotonAuthenticationToken", {}, oldTicket).at("PhotonCustomAuthenticationToken").as_string());
  CallOk("SendAccountRecoveryEmail", {{"Email", "cat@example.test"}});
  std::string first = LinkToken(Mails().at(0));
  clock_.AdvanceBy(milliseconds(1));
  CallOk("SendAccountRecoveryEmail", {{"Email", "cat@example.test"}});
  std::string second;
  for (const auto& m : Mails())
    if (LinkToken(m) != first) second = LinkToken(m);
  ASSERT_FALSE(second.empty());
  auto reset = [&](const std::string& token, const std::string& password) {
    return HttpCall("127.0.0.1", port(), "POST", "/recover", "token=" + token + "&password=" + password).status;
  };
  EXPECT_EQ(reset(first, "stolenpass"), 400) << "the older link ended with the newer one";
  CallOk("GetUserData", {}, oldTicket);
  EXPECT_EQ(reset(second, "newpass1"), 200);
  EXPECT_EQ(BackendErrorOf(Call("GetUserData", {}, oldTicket)), ErrorCode::TokenExpired);
  auto rt = Connect("/realtime");
  rt->Send(json::object{{"op", "auth"}, {"Token", oldToken}});
  EXPECT_EQ(ErrorOf(rt->ReceiveOp("error", kWaitMs)), ErrorCode::TokenExpired);
  auto chat = Connect("/chat");
  chat->Send(json::object{{"op", "auth"}, {"Token", oldToken}});
  EXPECT_EQ(ErrorOf(chat->ReceiveOp("error", kWaitMs)), ErrorCode::TokenExpired);
  // A sign-in with the new password gets tickets that work.
  json::object again = CallOk("LoginWithEmailAddress", {{"Email", "cat@example.test"}, {"Password", "newpass1"}});
  CallOk("GetUserData", {}, std::string(again.at("SessionTicket").as_string()));
}

class ConnectionLimitsTest : public LimitsAttackTest {
 protected:
  void Configure(server::ServerOptions& options) override {
    LimitsAttackTest::Configure(options);
    options.maxConnectionsPerAddress = 8;
    options.authDeadlineMs = 10000;
  }
};

TEST_F(ConnectionLimitsTest, UnauthenticatedSocketsAreClosedAfterTheDeadlineHoweverTheyPing) {
  Player honest = NewGuest();
  auto idle = Connect("/realtime");
  auto player = InLobby(honest);
  idle->Send(json::object{{"op", "ping"}, {"t", 1}});
  ASSERT_TRUE(idle->Got("pong", kWaitMs));
  clock_.AdvanceBy(milliseconds(10000));
  auto closed = idle->ReceiveOp("disconnected", kWaitMs);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->at("cause").as_string(), "AuthenticationTimeout");
  EXPECT_TRUE(idle->WaitClosed(kWaitMs));
  Barrier(*player);
  EXPECT_FALSE(player->closed()) << "an authenticated player stays";
}

TEST_F(ConnectionLimitsTest, PastTheCapAnAddressGetsACleanRefusalAndTheOthersKeepPlaying) {
  Player honest = NewGuest();
  auto player = InLobby(honest);
  std::vector<std::unique_ptr<WsClient>> flood;
  std::string error;
  for (int i = 0; i < 7; ++i) {
    flood.push_back(std::make_unique<WsClient>(io_));
    ASSERT_TRUE(flood.back()->Connect("127.0.0.1", port(), "/realtime", &error)) << error;
  }
  // The ninth socket of this address is refused with an answer, not left hanging.
  HttpResult refused = HttpCall("127.0.0.1", port(), "GET", "/healthz");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(BackendErrorOf(refused), ErrorCode::RateLimited);
  WsClient extra(io_);
  EXPECT_FALSE(extra.Connect("127.0.0.1", port(), "/realtime", &error, 2000));
  Barrier(*player);
  // Sockets that go free make room again.
  flood.clear();
  EXPECT_TRUE(io_.RunUntil([&] { return HttpCall("127.0.0.1", port(), "GET", "/healthz").status == 200; }, kWaitMs));
}

class ConnectionRateTest : public LimitsAttackTest {};

TEST_F(ConnectionRateTest, NewConnectionsOfOneAddressAreLimitedUntilTheClockMoves) {
  int opened = 0;
  HttpResult r;
  for (int i = 0; i < 400 && (r = HttpCall("127.0.0.1", port(), "GET", "/healthz")).status == 200; ++i) ++opened;
  EXPECT_EQ(opened, 200);
  EXPECT_EQ(r.status, 429);
  EXPECT_GT(RetryAfterMs(r), 0);
  clock_.AdvanceBy(milliseconds(1000));
  EXPECT_EQ(HttpCall("127.0.0.1", port(), "GET", "/healthz").status, 200);
}

class ServerFullTest : public LimitsAttackTest {
 protected:
  void Configure(server::ServerOptions& options) override {
    LimitsAttackTest::Configure(options);
    options.maxConnections = 4;
  }
};

TEST_F(ServerFullTest, AFullServerAnswers503AndStaysUsableForThoseInside) {
  Player honest = NewGuest();
  auto player = InLobby(honest);
  std::vector<std::unique_ptr<WsClient>> others;
  std::string error;
  for (int i = 0; i < 3; ++i) {
    others.push_back(std::make_unique<WsClient>(io_));
    ASSERT_TRUE(others.back()->Connect("127.0.0.1", port(), "/chat", &error)) << error;
  }
  HttpResult full = HttpCall("127.0.0.1", port(), "GET", "/healthz");
  EXPECT_EQ(full.status, 503);
  EXPECT_EQ(BackendErrorOf(full), ErrorCode::ServiceUnavailable);
  player->Send(json::object{{"op", "ping"}, {"t", 7}});
  EXPECT_TRUE(player->Got("pong", kWaitMs));
}

}  // namespace
}  // namespace ludo::testing
