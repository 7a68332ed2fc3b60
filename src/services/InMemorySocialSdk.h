#pragma once
#include <map>
#include <set>

#include "services/SocialSdk.h"

namespace services {

/// A social SDK for tests: identities held in memory, answers given at once. The identity chooser
/// is used as in the game when one is set; otherwise `nextPick` answers (nullopt: cancelled).
class InMemorySocialSdk : public SocialSdk {
 public:
  struct Identity {
    std::string name;
    std::string email;
    std::vector<std::string> friends;
  };

  void Init(engine::SecureStore*, std::function<void()> onInit) override;
  bool IsInitialized() const override { return initialized; }
  void ActivateApp() override { ++activations; }
  void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(const SocialLoginResult&)> done) override;
  bool IsLoggedIn() const override { return token.has_value(); }
  std::optional<SocialAccessToken> CurrentAccessToken() const override { return token; }
  void API(const std::string& query, std::function<void(const SocialGraphResult&)> done) override;
  void LogOut() override { token.reset(); }
  void SetIdentityChooser(SocialIdentityChooser c) override { chooser = std::move(c); }
  void Service() override {}

  /// Logs in as `id` without a login (a token kept from an earlier run).
  void RestoreSession(const std::string& id);
  /// The picture address the graph hands out for an identity.
  static std::string PictureUrl(const std::string& id, int size);

  std::map<std::string, Identity> identities;
  std::optional<std::string> nextPick;
  /// When false, Init leaves the SDK uninitialised.
  bool initSucceeds = true;
  /// A graph request whose query contains one of these texts answers with an error.
  std::set<std::string> failingQueries;
  std::vector<std::string> queries;
  std::vector<std::vector<std::string>> loginPermissions;
  int activations = 0;

 private:
  std::optional<SocialAccessToken> token;
  bool initialized = false;
  SocialIdentityChooser chooser;
};

}  // namespace services
