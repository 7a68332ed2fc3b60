/*
 * Runs a LudoServer inside the test process on its own temporary directory and gives tests helpers
 * to reach it over HTTP and WebSocket. A player's credentials come in steps: NewGuest signs in for
 * a ticket, trades the ticket for a token, and Connect sends that token as its first message.
 * InLobby builds on Connect, while Barrier and the error readers help a test to wait for replies
 * and judge them.
 */
#include "tests/integration/support/ServerFixture.h"

#include <fstream>
#include <random>
#include <sstream>

namespace ludo::testing {

TempDir::TempDir() {
  std::random_device rd;
  // Two random numbers keep test processes that run side by side out of each other's directories.
  path_ = std::filesystem::temp_directory_path() / ("ludo-it-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload doesn't throw, which matters in a destructor; what can't be deleted is
  // left behind.
  std::filesystem::remove_all(path_, ec);
}

void ServerFixture::SetUp() {
  options_.port = 0;
  options_.dataDir = dir_.path().string();
  options_.db = "sqlite:" + (dir_.path() / "ludo.db").string();
  options_.secret = "integration-test-secret-0123456789";
  options_.quiet = true;
  // Two network threads, so that connections of one room live on different threads.
  options_.ioThreads = 2;
  // Runs after the defaults and before the server is built, so a derived fixture can override any
  // option set above.
  Configure(options_);
  server_ = std::make_unique<server::LudoServer>(options_);
  std::string error;
  ASSERT_TRUE(server_->Start(error)) << error;
}

void ServerFixture::TearDown() {
  // The pointer is still null if SetUp ended before creating the server, and TearDown runs even
  // then.
  if (server_) server_->Stop();
}

HttpResult ServerFixture::Call(const std::string& op, const json::object& body, const std::string& ticket) {
  std::map<std::string, std::string> headers;
  // Sign-in calls have no ticket yet, so an empty one leaves the header out.
  if (!ticket.empty()) headers["X-Authorization"] = ticket;
  return HttpCall("127.0.0.1", port(), "POST", "/Client/" + op, json::serialize(body), headers);
}

json::object ServerFixture::CallOk(const std::string& op, const json::object& body, const std::string& ticket) {
  HttpResult r = Call(op, body, ticket);
  EXPECT_EQ(r.status, 200) << op << ": " << r.body;
  json::object o = r.Json();
  // Without a data object the caller gets an empty one, and its own at() on a field then throws.
  if (!o.contains("data") || !o.at("data").is_object()) return {};
  return o.at("data").as_object();
}

// Reads the secret from identities.json in the server's data directory, so the server must have
// started. An unknown identity fails the test and yields an empty string.
std::string ServerFixture::IdentitySecret(const std::string& identity) {
  std::ifstream in(dir_.path() / "identities.json");
  std::stringstream text;
  text << in.rdbuf();
  json::value file = json::parse(text.str());
  for (const auto& e : file.at("identities").as_array())
    if (e.at("id").as_string() == identity) return std::string(e.at("secret").as_string());
  ADD_FAILURE() << "no identity " << identity << " in identities.json";
  return {};
}

std::string ServerFixture::IdentityToken(const std::string& identity) {
  HttpResult r = HttpCall("127.0.0.1", port(), "POST", "/identity/login",
                          "id=" + identity + "&secret=" + IdentitySecret(identity));
  EXPECT_EQ(r.status, 200) << r.body;
  json::object o = r.Json();
  return o.contains("access_token") ? std::string(o.at("access_token").as_string()) : std::string();
}

Player ServerFixture::NewGuest() {
  // One generator serves the whole process, so successive guests draw fresh ids and CreateAccount
  // makes a new account for them.
  static std::mt19937_64 rng{std::random_device{}()};
  std::string customId = "guest-" + std::to_string(rng()) + "-" + std::to_string(rng());
  json::object login = CallOk("LoginWithCustomID", {{"CustomId", customId}, {"CreateAccount", true}});
  Player p;
  p.id = std::string(login.at("PlayFabId").as_string());
  p.ticket = std::string(login.at("SessionTicket").as_string());
  json::object token = CallOk("GetPhotonAuthenticationToken", {{"PhotonApplicationId", "app"}}, p.ticket);
  p.token = std::string(token.at("PhotonCustomAuthenticationToken").as_string());
  return p;
}

std::unique_ptr<WsClient> ServerFixture::Connect(const std::string& path, const std::string& token) {
  auto c = std::make_unique<WsClient>(io_);
  std::string error;
  EXPECT_TRUE(c->Connect("127.0.0.1", port(), path, &error)) << error;
  // An empty token leaves the connection open but not signed in, for tests of that state.
  if (!token.empty()) {
    c->Send(json::object{{"op", "auth"}, {"Token", token}});
    // The chat path confirms sign-in with a different op from the other paths.
    EXPECT_TRUE(c->ReceiveOp(path == "/chat" ? "connected" : "authOk", kWaitMs)) << "auth failed on " << path;
  }
  return c;
}

std::unique_ptr<WsClient> ServerFixture::InLobby(const Player& p) {
  auto c = Connect("/realtime", p.token);
  c->Send(json::object{{"op", "joinLobby"}});
  EXPECT_TRUE(c->Got("joinedLobby", kWaitMs));
  return c;
}

// Sends a ping with a new number and reads until the pong carrying it arrives. If the second call
// sends 1002, a late pong for 1001 is skipped. The deadline applies to one wait at a time, and a
// failed ASSERT leaves this function but not the calling test.
void Barrier(WsClient& c) {
  static std::int64_t next = 1000;
  std::int64_t t = ++next;
  c.Send(json::object{{"op", "ping"}, {"t", t}});
  for (;;) {
    auto pong = c.ReceiveOp("pong", kWaitMs);
    ASSERT_TRUE(pong) << "no pong within the deadline";
    if (pong->at("t").to_number<std::int64_t>() == t) return;
  }
}

// No message, as after a timed-out wait, counts as Internal, so it can't pass for success.
protocol::ErrorCode ErrorOf(const std::optional<json::object>& message) {
  if (!message || !message->contains("code")) return protocol::ErrorCode::Internal;
  return static_cast<protocol::ErrorCode>(message->at("code").to_number<int>());
}

// Here a missing errorCode means Ok, the opposite of ErrorOf, so check the HTTP status too where
// success matters.
protocol::ErrorCode BackendErrorOf(const HttpResult& result) {
  json::object o = result.Json();
  if (!o.contains("errorCode")) return protocol::ErrorCode::Ok;
  return static_cast<protocol::ErrorCode>(o.at("errorCode").to_number<int>());
}

}  // namespace ludo::testing
