#pragma once
// The game's own web backend: registration and sign-in that answer with a bearer token, and the
// coin redemption requests sent with that token.
#include <functional>
#include <optional>
#include <string>

namespace services::net {

/// Calls of the web backend. `done` gets the "token" member of the answer, or nothing when the
/// request failed or the answer had no token (the game only stores the token).
class WebBackend {
 public:
  virtual ~WebBackend() = default;
  /// POST /api/Register with {name, email, password, isactive: true}.
  virtual void Register(const std::string& name, const std::string& email, const std::string& password,
                        std::function<void(std::optional<std::string> token)> done) = 0;
  /// POST /api/Login with {email, password}.
  virtual void Login(const std::string& email, const std::string& password,
                     std::function<void(std::optional<std::string> token)> done) = 0;
  /// What a coin call gets back: the HTTP status (0 when no answer came) and the answer's body.
  using CoinsDone = std::function<void(int status, std::string body)>;
  /// POST /api/coins/reedemCoins with `body` (the request record as JSON) and the bearer token.
  virtual void ReedemCoins(const std::string& token, std::string body, CoinsDone done) = 0;
  /// GET /api/coins/checkStatus?id={id} with the bearer token.
  virtual void CheckStatus(const std::string& token, int id, CoinsDone done) = 0;
  virtual void Service() = 0;
};

}  // namespace services::net
