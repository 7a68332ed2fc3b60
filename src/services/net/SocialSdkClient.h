#pragma once
#include <map>
#include <memory>
#include <string>

#include "services/SocialSdk.h"
#include "services/net/NetIo.h"

namespace services::net {

/// The social sign-in SDK over the server's identity stand-in: the login fetches the test
/// identities the server offers (GET /identity/login), lets the player choose one through the
/// identity chooser and takes its access token (POST /identity/login with the id and that
/// identity's secret from the server's identities.json, see SetIdentitySecrets); graph requests go to
/// /graph/... with the token as bearer. The token is kept in the secure store given to Init, so a
/// later start finds it; it is never logged. Also downloads the pictures of remote sprite keys.
class SocialSdkClient : public SocialSdk {
 public:
  /// `io` is the transport; by default real sockets (tests give an in-memory one).
  explicit SocialSdkClient(ServerAddress address, std::unique_ptr<NetIo> io = nullptr);
  ~SocialSdkClient() override;

  void Init(engine::SecureStore* sessionStore, std::function<void()> onInit) override;
  bool IsInitialized() const override { return initialized; }
  void ActivateApp() override {}
  void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(const SocialLoginResult&)> done) override;
  bool IsLoggedIn() const override;
  std::optional<SocialAccessToken> CurrentAccessToken() const override;
  void API(const std::string& query, std::function<void(const SocialGraphResult&)> done) override;
  void LogOut() override;
  void SetIdentityChooser(SocialIdentityChooser c) override { chooser = std::move(c); }
  void Service() override { io->Service(); }

  /// The secrets of the test identities (id -> secret) this client may sign in as; an identity
  /// without one is refused by the server.
  void SetIdentitySecrets(std::map<std::string, std::string> secrets) { identitySecrets = std::move(secrets); }
  /// The id -> secret pairs of an identities.json file; empty when it cannot be read.
  static std::map<std::string, std::string> ReadIdentitySecrets(const std::string& path);
  /// The identities listed on the stand-in's login page (its links), in page order.
  static std::vector<SocialIdentityChoice> ParseIdentityPage(const std::string& html);
  /// Whether a picture's address names the server this client plays on (pictures come only from there).
  static bool SameServer(const ServerAddress& picture, const ServerAddress& server);
  /// The graph path of a query: "/me?fields=x" and "me?fields=x" are "/graph/me?fields=x".
  static std::string GraphTarget(const std::string& query);

 private:
  void TakeToken(const std::string& body, const std::function<void(const SocialLoginResult&)>& done);
  void Fetch(const std::string& url, std::function<void(std::string bytes)> done);

  ServerAddress address;
  std::unique_ptr<NetIo> io;
  engine::SecureStore* store = nullptr;
  bool initialized = false;
  std::optional<SocialAccessToken> token;
  long long expiresAtUnix = 0;
  SocialIdentityChooser chooser;
  std::map<std::string, std::string> identitySecrets;
};

}  // namespace services::net
