// Floods against a real server: password guessing, hashing floods, recovery mail floods, socket
// floods. Each is refused or limited with a RateLimited answer and a retry time, and an honest
// player's requests keep their answers. The limits run on a hand-driven clock.
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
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

/// Holds the hashing lane's workers until opened: every password check waits at it.
class HashingGate {
 public:
  void Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  /// Runs on a hashing worker.
  void Pass() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  /// Waits (bounded) until n checks in all have reached the gate.
  bool Arrived(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return arrived_ >= n; });
  }
  int arrived() {
    std::lock_guard lock(mutex_);
    return arrived_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int arrived_ = 0;
};

/// A hashing lane of 8 places, 2 of them reserved, 4 for one address at most, with as many
/// workers as places: a check that is let in waits at the gate at once, so the test sees it.
class HashingLaneTest : public LimitsAttackTest {
 protected:
  void Configure(server::ServerOptions& options) override {
    LimitsAttackTest::Configure(options);
    options.hashThreads = 8;
    options.hashQueue = 8;
    options.beforeHashing = [this] { gate_.Pass(); };
  }
  void TearDown() override {
    gate_.Open();
    LimitsAttackTest::TearDown();
  }
  HttpResult SignInFrom(const std::string& address, const std::string& email, const std::string& password) {
    return HttpCall("127.0.0.1", port(), "POST", "/Client/LoginWithEmailAddress",
                    json::serialize(json::object{{"Email", email}, {"Password", password}}), {}, 10000, address);
  }
  std::future<HttpResult> Later(std::function<HttpResult()> call) { return std::async(std::launch::async, call); }
  /// The answers of the calls that have come back, once n have (or the deadline passed).
  static std::vector<HttpResult> Answered(std::vector<std::future<HttpResult>>& calls, std::size_t n) {
    std::vector<HttpResult> out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
      for (auto& f : calls)
        if (f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready) out.push_back(f.get());
      std::this_thread::yield();
    }
    return out;
  }
  HashingGate gate_;
};

TEST_F(HashingLaneTest, AHashingFloodIsRefusedAsBusyAtOnceAndNeverHoldsUpOtherCalls) {
  Player honest = NewGuest();
  gate_.Close();
  // 12 registrations from 12 addresses while the lane is held: 6 places are not reserved.
  std::vector<std::future<HttpResult>> flood;
  for (int i = 0; i < 12; ++i)
    flood.push_back(Later([this, i] {
      return HttpCall("127.0.0.1", port(), "POST", "/Client/RegisterPlayFabUser",
                      json::serialize(json::object{{"Email", "f" + std::to_string(i) + "@example.test"},
                                                   {"Password", "password" + std::to_string(i)}}),
                      {}, 10000, "127.0.1." + std::to_string(i + 1));
    }));
  ASSERT_TRUE(gate_.Arrived(6));
  // The refused ones are answered while the lane is still held; the other calls are served.
  for (int i = 0; i < 10; ++i) CallOk("GetUserData", {}, honest.ticket);
  std::vector<HttpResult> refused = Answered(flood, 6);
  ASSERT_EQ(refused.size(), 6u);
  for (const HttpResult& r : refused) {
    EXPECT_EQ(BackendErrorOf(r), ErrorCode::Busy) << r.body;
    EXPECT_EQ(RetryAfterMs(r), 1000);
    EXPECT_EQ(r.headers.at("retry-after"), "1");
  }
  EXPECT_EQ(gate_.arrived(), 6);
  gate_.Open();
  int created = 0;
  for (auto& f : flood)
    if (f.valid() && f.get().status == 200) ++created;
  EXPECT_EQ(created, 6);
}

TEST_F(HashingLaneTest, UnknownAddressesCostNoHashAndKnownOnesKeepTheirReservedShare) {
  CallOk("RegisterPlayFabUser", {{"Email", "owner@example.test"}, {"Password", "ownerpass"}});
  CallOk("RegisterPlayFabUser", {{"Email", "victim@example.test"}, {"Password", "victimpass"}});
  // The owner has signed in from home before.
  ASSERT_EQ(SignInFrom("127.0.0.9", "owner@example.test", "ownerpass").status, 200);
  const int base = gate_.arrived();
  gate_.Close();
  // Wrong passwords for an existing account from two fresh addresses: 4 places each at most, 6
  // in all; the rest are Busy at once.
  std::vector<std::future<HttpResult>> attack;
  for (int i = 0; i < 20; ++i)
    attack.push_back(Later([this, i] {
      return SignInFrom("127.0.2." + std::to_string(1 + i % 2), "victim@example.test", "guess" + std::to_string(i));
    }));
  ASSERT_TRUE(gate_.Arrived(base + 6));
  std::vector<HttpResult> refused = Answered(attack, 14);
  ASSERT_EQ(refused.size(), 14u);
  for (const HttpResult& r : refused) EXPECT_EQ(BackendErrorOf(r), ErrorCode::Busy) << r.body;
  // Unknown e-mails are answered while the lane is held shut: they never wait for a hash.
  for (int i = 0; i < 20; ++i) {
    HttpResult r = SignInFrom("127.0.3." + std::to_string(i + 1), "nobody" + std::to_string(i) + "@example.test", "x");
    EXPECT_EQ(BackendErrorOf(r), ErrorCode::InvalidCredentials) << r.body;
  }
  // The owner, from the address it signed in from, takes a reserved place; a stranger does not.
  auto owner = Later([this] { return SignInFrom("127.0.0.9", "owner@example.test", "ownerpass"); });
  ASSERT_TRUE(gate_.Arrived(base + 7));
  EXPECT_EQ(BackendErrorOf(SignInFrom("127.0.4.1", "owner@example.test", "ownerpass")), ErrorCode::Busy);
  EXPECT_EQ(gate_.arrived(), base + 7) << "the unknown e-mails took no place in the lane";
  gate_.Open();
  EXPECT_EQ(owner.get().status, 200);
  for (auto& f : attack) {
    if (f.valid()) {
      EXPECT_EQ(BackendErrorOf(f.get()), ErrorCode::InvalidCredentials);
    }
  }
}

/// 12 worker places, 4 for one address or one session at most, with as many workers as places:
/// a request that is let in waits at the gate at once.
class WorkerQueueTest : public HashingLaneTest {
 protected:
  void Configure(server::ServerOptions& options) override {
    LimitsAttackTest::Configure(options);
    options.workerThreads = 12;
    options.workerQueue = 12;
    options.workerQueuePerKey = 4;
    options.beforeWork = [this] { gate_.Pass(); };
  }
  std::future<HttpResult> UserData(const std::string& ticket, const std::string& from) {
    return Later([this, ticket, from] {
      return HttpCall("127.0.0.1", port(), "POST", "/Client/GetUserData", "{}", {{"X-Authorization", ticket}}, 10000,
                      from);
    });
  }
};

TEST_F(WorkerQueueTest, AnAddressAndASessionGetAShareOfTheWorkersAndWhatDoesNotFitIsBusyAtOnce) {
  std::vector<Player> guests;
  for (int i = 0; i < 7; ++i) guests.push_back(NewGuest());
  const int base = gate_.arrived();
  gate_.Close();
  std::vector<std::future<HttpResult>> admitted;
  // Six players behind one address: four are let in.
  for (int i = 0; i < 6; ++i) admitted.push_back(UserData(guests[i].ticket, "127.0.6.1"));
  ASSERT_TRUE(gate_.Arrived(base + 4));
  std::vector<HttpResult> refused = Answered(admitted, 2);
  // One session from six addresses: four again.
  for (int i = 0; i < 6; ++i) admitted.push_back(UserData(guests[6].ticket, "127.0.7." + std::to_string(i + 1)));
  ASSERT_TRUE(gate_.Arrived(base + 8));
  for (HttpResult& r : Answered(admitted, 2)) refused.push_back(std::move(r));
  // Others fill the rest; then a newcomer finds no place: answered at once, never queued.
  for (int i = 0; i < 4; ++i) admitted.push_back(UserData(guests[i].ticket, "127.0.8." + std::to_string(i + 1)));
  ASSERT_TRUE(gate_.Arrived(base + 12));
  refused.push_back(UserData(guests[4].ticket, "127.0.9.1").get());
  ASSERT_EQ(refused.size(), 5u);
  for (const HttpResult& r : refused) {
    EXPECT_EQ(r.status, 503) << r.body;
    EXPECT_EQ(BackendErrorOf(r), ErrorCode::Busy);
    EXPECT_EQ(r.headers.at("retry-after"), "1");
  }
  EXPECT_EQ(gate_.arrived(), base + 12);
  gate_.Open();
  int served = 0;
  for (auto& f : admitted)
    if (f.valid() && f.get().status == 200) ++served;
  EXPECT_EQ(served, 12);
  // The places are given back.
  EXPECT_EQ(UserData(guests[4].ticket, "127.0.9.1").get().status, 200);
}

TEST_F(WorkerQueueTest, ASignInTheLimitsRefuseIsAnsweredWithoutAWorkerWhileTheWorkersAreFull) {
  std::vector<Player> guests;
  for (int i = 0; i < 3; ++i) guests.push_back(NewGuest());
  // Wrong passwords from one address until its sign-ins wait.
  HttpResult r;
  for (int i = 0; i < 40 && (r = SignInFrom("127.0.10.1", "nobody@example.test", "x")).status != 429; ++i) {
  }
  ASSERT_EQ(BackendErrorOf(r), ErrorCode::RateLimited) << r.body;
  const int base = gate_.arrived();
  gate_.Close();
  // Every worker place is taken.
  std::vector<std::future<HttpResult>> held;
  for (int i = 0; i < 12; ++i) held.push_back(UserData(guests[i / 4].ticket, "127.0.11." + std::to_string(i / 4 + 1)));
  ASSERT_TRUE(gate_.Arrived(base + 12));
  // Any other call would be Busy now; the refused sign-in is answered as refused, at once, and
  // took no place.
  HttpResult refused = SignInFrom("127.0.10.1", "nobody@example.test", "x");
  EXPECT_EQ(refused.status, 429) << refused.body;
  EXPECT_EQ(BackendErrorOf(refused), ErrorCode::RateLimited);
  EXPECT_GT(RetryAfterMs(refused), 0);
  EXPECT_EQ(gate_.arrived(), base + 12);
  gate_.Open();
  for (auto& f : held) EXPECT_EQ(f.get().status, 200);
}

// Behind the cluster's entry every request comes from the entry's address: the entry names the
// player in X-Forwarded-For, and only a peer the server trusts as its proxy is believed.
class TrustedProxyTest : public LimitsAttackTest {
 protected:
  void Configure(server::ServerOptions& options) override {
    LimitsAttackTest::Configure(options);
    options.trustedProxies = {"127.0.0.1"};
  }
  HttpResult SignInAs(const std::string& from, const std::string& player) {
    return HttpCall("127.0.0.1", port(), "POST", "/Client/LoginWithEmailAddress",
                    json::serialize(json::object{{"Email", "nobody@example.test"}, {"Password", "x"}}),
                    {{"X-Forwarded-For", player}}, 10000, from);
  }
};

TEST_F(TrustedProxyTest, ThroughATrustedProxyTheLimitsCountThePlayersAddressAndNobodyElsesHeaderIsBelieved) {
  // A player behind the proxy runs out of sign-ins; the text before the proxy's own entry is the
  // client's and is not believed either.
  HttpResult r;
  for (int i = 0; i < 100 && (r = SignInAs("127.0.0.1", "203.0.113.9, 10.0.0.1")).status != 429; ++i) {
  }
  ASSERT_EQ(r.status, 429) << r.body;
  EXPECT_EQ(SignInAs("127.0.0.1", "10.0.0.1").status, 429) << "the same player behind the proxy";
  // Another player behind the same proxy is served, and a client that claims to be the first one
  // while it is not the proxy counts as itself.
  EXPECT_NE(SignInAs("127.0.0.1", "10.0.0.2").status, 429);
  EXPECT_NE(SignInAs("127.0.0.7", "10.0.0.1").status, 429);
  // A header that names no address leaves the proxy's own.
  EXPECT_NE(SignInAs("127.0.0.1", "somewhere").status, 429);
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

TEST_F(LimitsAttackTest, AStrangerCannotLockTheOwnerOutAndAResetEndsTheStrangersDelay) {
  CallOk("RegisterPlayFabUser", {{"Email", "owner@example.test"}, {"Password", "ownerpass"}});
  auto from = [this](const std::string& address, const std::string& password) {
    return HttpCall("127.0.0.1", port(), "POST", "/Client/LoginWithEmailAddress",
                    json::serialize(json::object{{"Email", "owner@example.test"}, {"Password", password}}), {}, 10000,
                    address);
  };
  // For a minute, one wrong guess a second from the stranger; the owner signs in every five.
  int strangerRefused = 0, ownerIn = 0;
  for (int second = 0; second < 60; ++second) {
    if (from("127.0.5.1", "guess" + std::to_string(second)).status == 429) ++strangerRefused;
    if (second % 5 == 0 && from("127.0.5.2", "ownerpass").status == 200) ++ownerIn;
    clock_.AdvanceBy(milliseconds(1000));
  }
  EXPECT_GT(strangerRefused, 40);
  EXPECT_EQ(ownerIn, 12) << "the right password from an address that has not failed is never refused";
  EXPECT_EQ(from("127.0.5.1", "ownerpass").status, 429) << "the stranger's address waits, whatever it sends";
  // A password reset ends the account's delays.
  CallOk("SendAccountRecoveryEmail", {{"Email", "owner@example.test"}});
  ASSERT_EQ(Mails().size(), 1u);
  ASSERT_EQ(
      HttpCall("127.0.0.1", port(), "POST", "/recover", "token=" + LinkToken(Mails()[0]) + "&password=newpass1").status,
      200);
  EXPECT_EQ(BackendErrorOf(from("127.0.5.1", "guess")), ErrorCode::InvalidCredentials);
  EXPECT_EQ(from("127.0.5.1", "newpass1").status, 200);
}

TEST_F(LimitsAttackTest, APrivateMessageFloodIsRefusedWithoutLookupsAndOtherCallsAreServed) {
  Player attacker = NewGuest(), victim = NewGuest(), honest = NewGuest();
  auto a = Connect("/chat", attacker.token);
  auto v = Connect("/chat", victim.token);
  auto flood = [&](int n) {
    for (int i = 0; i < n; ++i)
      a->Send(json::object{{"op", "privateMessage"}, {"target", victim.id}, {"message", std::string(1000, 'x')}});
  };
  // Answers to the attacker: its own delivered messages come back to it, refusals as errors.
  auto answers = [&](int n) {
    std::map<std::string, int> out;
    for (int i = 0; i < n; ++i) {
      auto m = a->Receive(kWaitMs);
      if (!m) break;
      json::object o = json::parse(*m).as_object();
      ++out[o.at("op") == "error" ? std::string(o.at("error").as_string()) : std::string(o.at("op").as_string())];
    }
    return out;
  };
  flood(100);
  // Meanwhile an honest player's calls are answered.
  for (int i = 0; i < 10; ++i) CallOk("GetUserData", {}, honest.ticket);
  auto strangers = answers(100);
  EXPECT_EQ(strangers["RateLimited"], 95) << "a pair gets five at once";
  EXPECT_EQ(strangers["Forbidden"], 5);
  // Friends (both ways) get messages through, at the pair's rate; the cached refusal is forgotten
  // when the friends change.
  CallOk("AddFriend", {{"FriendPlayFabId", victim.id}}, attacker.ticket);
  CallOk("AddFriend", {{"FriendPlayFabId", attacker.id}}, victim.ticket);
  clock_.AdvanceBy(milliseconds(10000));
  flood(100);
  auto friends = answers(100);
  EXPECT_EQ(friends["privateMessage"], 5);
  EXPECT_EQ(friends["RateLimited"], 95);
  Barrier(*v);
  int received = 0;
  while (v->ReceiveOp("privateMessage", 0)) ++received;
  EXPECT_EQ(received, 5);
  // The limit says when to try again, and the pair's budget comes back with time.
  clock_.AdvanceBy(milliseconds(1000));
  flood(1);
  EXPECT_EQ(answers(1)["privateMessage"], 1);
}

TEST_F(LimitsAttackTest, AnAccountHoldsAFewDevicesWorthOfSocketsAndTheSameDeviceReplacesItsOwn) {
  Player hoarder = NewGuest(), honest = NewGuest();
  auto authed = [&](const std::string& deviceKey) {
    auto c = Connect("/realtime");
    c->Send(json::object{{"op", "auth"}, {"Token", hoarder.token}, {"deviceKey", deviceKey}});
    return c;
  };
  std::vector<std::unique_ptr<WsClient>> open;
  for (int i = 0; i < 4; ++i) {
    open.push_back(authed(std::string(64, static_cast<char>('a' + i))));
    ASSERT_TRUE(open.back()->Got("authOk", kWaitMs));
  }
  auto fifth = authed(std::string(64, 'e'));
  EXPECT_EQ(ErrorOf(fifth->ReceiveOp("error", kWaitMs)), ErrorCode::LimitExceeded);
  auto closed = fifth->ReceiveOp("disconnected", kWaitMs);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->at("cause").as_string(), "TooManyConnections");
  // A device that comes back on a new link replaces its old connection, cap or not.
  auto again = authed(std::string(64, 'a'));
  EXPECT_TRUE(again->Got("authOk", kWaitMs));
  auto replaced = open[0]->ReceiveOp("disconnected", kWaitMs);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->at("cause").as_string(), "Replaced");
  auto player = InLobby(honest);
  Barrier(*player);
  // Chat alike: the fifth connection of the account is refused.
  std::vector<std::unique_ptr<WsClient>> chats;
  for (int i = 0; i < 4; ++i) chats.push_back(Connect("/chat", hoarder.token));
  auto extra = Connect("/chat");
  extra->Send(json::object{{"op", "auth"}, {"Token", hoarder.token}});
  EXPECT_EQ(ErrorOf(extra->ReceiveOp("error", kWaitMs)), ErrorCode::LimitExceeded);
  EXPECT_TRUE(extra->WaitClosed(kWaitMs));
  auto other = Connect("/chat", honest.token);
  Barrier(*other);
}

TEST_F(LimitsAttackTest, ASeatAsksForItsMatchAFewTimesASecondAndIsRefusedBriefly) {
  Player a = NewGuest(), b = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b);
  ca->Send(json::object{{"op", "createRoom"},
                        {"name", "resync-table"},
                        {"options", {{"maxPlayers", 2}, {"props", {{"m", "ClassicTwoPlayer1"}}}}}});
  ASSERT_TRUE(ca->Got("joinedRoom", kWaitMs));
  cb->Send(json::object{{"op", "joinRoom"}, {"name", "resync-table"}});
  ASSERT_TRUE(cb->Got("joinedRoom", kWaitMs));
  ca->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}});
  auto seats = ca->ReceiveOp("seats", kWaitMs);
  ASSERT_TRUE(seats && cb->Got("seats", kWaitMs));
  for (auto* c : {ca.get(), cb.get()}) {
    c->Send(json::object{{"op", "seed"}, {"matchId", seats->at("matchId")}, {"seed", std::string(64, 'b')}});
    c->Send(json::object{{"op", "raise"}, {"code", 179}, {"ct", "int"}, {"v", 0}});
  }
  ASSERT_TRUE(ca->Got("matchSeeds", kWaitMs));
  Barrier(*ca);
  ca->ClearInbox();
  for (int i = 0; i < 50; ++i) ca->Send(json::object{{"op", "resyncMatch"}, {"matchId", seats->at("matchId")}});
  Barrier(*ca);
  int snapshots = 0, limited = 0;
  while (auto m = ca->Receive(0)) {
    json::object o = json::parse(*m).as_object();
    if (o.at("op") == "matchSnapshot") ++snapshots;
    if (o.at("op") == "error") {
      EXPECT_EQ(o.at("error").as_string(), "RateLimited") << *m;
      EXPECT_GT(o.at("retryAfterMs").to_number<std::int64_t>(), 0);
      ++limited;
    }
  }
  EXPECT_EQ(snapshots, 5);
  EXPECT_EQ(limited, 45);
  // The other seat has its own budget.
  cb->Send(json::object{{"op", "resyncMatch"}, {"matchId", seats->at("matchId")}});
  EXPECT_TRUE(cb->Got("matchSnapshot", kWaitMs));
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

TEST_F(ConnectionRateTest, AFloodOfNewSocketsIsAnsweredAndOtherAddressesAndPlayersAreServedThroughout) {
  Player honest = NewGuest();
  auto player = InLobby(honest);
  int served = 0, refused = 0, unanswered = 0;
  for (int i = 0; i < 300; ++i) {
    HttpResult r = HttpCall("127.0.0.1", port(), "GET", "/healthz", "", {}, 5000, "127.0.0.2");
    if (r.status == 200)
      ++served;
    else if (r.status == 429 && BackendErrorOf(r) == ErrorCode::RateLimited && RetryAfterMs(r) > 0)
      ++refused;
    else
      ++unanswered;
    if (i % 25 == 0) {
      // The other address's calls and the player's socket are untouched by the flood.
      EXPECT_EQ(HttpCall("127.0.0.1", port(), "GET", "/healthz").status, 200) << "call " << i;
      player->Send(json::object{{"op", "ping"}, {"t", i}});
      EXPECT_TRUE(player->Got("pong", kWaitMs)) << "ping " << i;
    }
  }
  EXPECT_EQ(served, 200);
  EXPECT_EQ(refused, 100) << "every refused socket gets its answer";
  EXPECT_EQ(unanswered, 0);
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
