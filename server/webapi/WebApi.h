#pragma once
// The game's web backend: /api/Register, /api/Login (bearer tokens), and the coin redemption
// requests, each visible only to the web account that sent it.
#include "server/backend/SignInThrottle.h"
#include "server/context/ServerContext.h"
#include "server/net/HttpRouter.h"

namespace ludo::server {

class WebApi {
 public:
  explicit WebApi(ServerContext& context) : context_(context) {}
  void Register(HttpRouter& router);
  /// Applies these limits to the web sign-in and registration (none without).
  void UseLimits(SignInThrottle& signIn) { signIn_ = &signIn; }

 private:
  HttpResponse RegisterUser(const HttpRequest& request);
  HttpResponse Login(const HttpRequest& request);
  HttpResponse Redeem(const HttpRequest& request);
  HttpResponse CheckStatus(const HttpRequest& request);
  /// The web account a request's bearer token names, if the token is valid and no password reset
  /// of that web account or of the game account it belongs to ended it.
  protocol::Result<WebUser> Bearer(const HttpRequest& request) const;
  ServerContext& context_;
  SignInThrottle* signIn_ = nullptr;
};

}  // namespace ludo::server
