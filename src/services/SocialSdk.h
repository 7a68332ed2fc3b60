#pragma once
// The social sign-in SDK as the game calls it: initialise, log in with read permissions (the
// player picks an identity), the current access token, graph requests and log out. Callbacks
// arrive on the game's thread inside Service(). The access token's text is a secret: it is handed
// to the account backend and never logged.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class SecureStore;
}

namespace services {

/// The token of a logged-in identity.
struct SocialAccessToken {
  std::string userId;
  /// The secret itself: only for the account backend, never for the log.
  std::string tokenString;
  std::vector<std::string> permissions;
};

/// How a login ended: with a token, cancelled by the player, or failed.
struct SocialLoginResult {
  bool cancelled = false;
  std::string error;
  std::optional<SocialAccessToken> token;
  bool loggedIn() const { return token.has_value() && error.empty() && !cancelled; }
};

/// The answer of a graph request: the JSON text, or an error text (the raw answer then, if any).
struct SocialGraphResult {
  std::string error;
  std::string rawResult;
};

/// One identity the player may log in as (the stand-in offers test identities).
struct SocialIdentityChoice {
  std::string id;
  std::string name;
};

/// Shows the identities to the player; `pick` is called once with the chosen id, or with nullopt
/// when the player closed the choice.
using SocialIdentityChooser = std::function<void(const std::vector<SocialIdentityChoice>& identities,
                                                 std::function<void(std::optional<std::string> id)> pick)>;

class SocialSdk {
 public:
  virtual ~SocialSdk() = default;
  /// Initialises the SDK; `sessionStore` (may be null) keeps the token across runs. `onInit` follows
  /// on the game's thread, also when initialisation failed (IsInitialized() says which).
  virtual void Init(engine::SecureStore* sessionStore, std::function<void()> onInit) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void ActivateApp() = 0;
  /// Shows the login (the identity choice) and reports how it ended.
  virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(const SocialLoginResult&)> done) = 0;
  /// True while a token that has not expired is held.
  virtual bool IsLoggedIn() const = 0;
  virtual std::optional<SocialAccessToken> CurrentAccessToken() const = 0;
  /// A GET graph request such as "/me?fields=id,name" with the current token.
  virtual void API(const std::string& query, std::function<void(const SocialGraphResult&)> done) = 0;
  /// Forgets the token (also the kept one).
  virtual void LogOut() = 0;
  /// Who shows the identity choice (the window's dialog; tests answer directly).
  virtual void SetIdentityChooser(SocialIdentityChooser chooser) = 0;
  virtual void Service() = 0;
};

}  // namespace services
