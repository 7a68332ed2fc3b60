#pragma once
// Password recovery: writes one mail a file into DATA/outbox with a one-time reset link, and
// serves the small page behind the link where a new password is set.
#include <functional>
#include <string>

#include "server/context/ServerContext.h"
#include "server/net/HttpRouter.h"

namespace ludo::server {

class RecoveryMailer {
 public:
  explicit RecoveryMailer(ServerContext& context) : context_(context) {}
  /// Adds GET and POST /recover.
  void Register(HttpRouter& router);
  /// Creates a reset token for the account and writes the mail; false if the outbox is unwritable.
  protocol::Result<protocol::Done> SendRecoveryMail(const Account& account);
  /// Called with the account id after its password was reset (the sign-in delays end).
  void OnPasswordReset(std::function<void(const std::string&)> fn) { passwordReset_ = std::move(fn); }

 private:
  HttpResponse Page(const HttpRequest& request);
  ServerContext& context_;
  std::function<void(const std::string&)> passwordReset_;
};

}  // namespace ludo::server
