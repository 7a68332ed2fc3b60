#pragma once
// A real ludo-server on a loopback port in this process, with a throw-away data directory, and
// helpers that speak its protocol the way the game does.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <memory>
#include <string>

#include "protocol/ErrorCode.h"
#include "server/LudoServer.h"
#include "server/testclient/TestClient.h"

namespace ludo::testing {

namespace json = boost::json;
using testclient::HttpCall;
using testclient::HttpResult;
using testclient::TestIo;
using testclient::WsClient;

inline constexpr int kWaitMs = 5000;  ///< upper bound for anything that should happen

/// A fresh temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// A signed-in guest: account id, session ticket, realtime token.
struct Player {
  std::string id;
  std::string ticket;
  std::string token;
};

class ServerFixture : public ::testing::Test {
 protected:
  /// Override to change settings before the server starts.
  virtual void Configure(server::ServerOptions& options) {}
  void SetUp() override;
  void TearDown() override;

  int port() const { return server_->port(); }
  /// POST /Client/<op> with an optional ticket.
  HttpResult Call(const std::string& op, const json::object& body, const std::string& ticket = "");
  /// The "data" object of a successful backend call (fails the test otherwise).
  json::object CallOk(const std::string& op, const json::object& body, const std::string& ticket = "");
  /// An access token of a test identity of the sign-in stand-in (the server runs with
  /// identityStandIn), signed in with the identity's secret from the server's identities.json.
  std::string IdentityToken(const std::string& identity);
  /// The secret of a test identity in the server's identities.json.
  std::string IdentitySecret(const std::string& identity);
  /// New guest account with a realtime token.
  Player NewGuest();
  /// A WebSocket to a service path, authenticated with the player's token ("" to skip auth).
  std::unique_ptr<WsClient> Connect(const std::string& path, const std::string& token = "");
  /// A realtime connection that is authenticated and in the lobby.
  std::unique_ptr<WsClient> InLobby(const Player& p);

  TempDir dir_;
  server::ServerOptions options_;
  std::unique_ptr<server::LudoServer> server_;
  TestIo io_;
};

/// Waits until the server has answered everything c sent before (a ping and its pong). Whatever the
/// server sent c before that is then in c's inbox, so "nothing arrived" can be checked at once.
void Barrier(WsClient& c);

/// The "code" of an error message as an ErrorCode (Internal when it is no error).
protocol::ErrorCode ErrorOf(const std::optional<json::object>& message);
/// The backend error code carried by an HTTP answer.
protocol::ErrorCode BackendErrorOf(const HttpResult& result);

}  // namespace ludo::testing
