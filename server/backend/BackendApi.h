#pragma once
#include <atomic>
#include <functional>
// The account and profile backend: sign-in by custom id, e-mail and identity token,
// registration, recovery, user data with permissions, display name, friends and the realtime
// token. POST /Client/<Operation>; handlers run on worker threads.
#include <optional>
#include <string>

#include "protocol/BackendMessages.h"
#include "server/backend/AccountGrants.h"
#include "server/backend/RecoveryMailer.h"
#include "server/backend/RecoveryThrottle.h"
#include "server/backend/SignInThrottle.h"
#include "server/backend/WalletApi.h"
#include "server/context/ServerContext.h"
#include "server/identity/IdentityProvider.h"
#include "server/net/HttpRouter.h"

namespace ludo::server {

class BackendApi {
 public:
  BackendApi(ServerContext& context, RecoveryMailer& mailer, const IdentityProvider& identities);
  void Register(HttpRouter& router);
  /// Applies these limits to sign-in, registration and recovery (none without).
  void UseLimits(SignInThrottle& signIn, RecoveryThrottle& recovery) {
    signIn_ = &signIn;
    recovery_ = &recovery;
  }
  /// Answers one backend request (the part after /Client/ is the operation).
  HttpResponse Handle(const HttpRequest& request);

 private:
  using Answer = protocol::Result<boost::json::object>;
  Answer Dispatch(const std::string& op, const HttpRequest& request);
  /// The wallet operations (session ticket required); nullopt for any other operation.
  std::optional<Answer> DispatchWallet(const std::string& op, const HttpRequest& request);
  Answer LoginWithCustomID(const HttpRequest& request);
  /// Looks the account up here and leaves only the password check to the hashing lane.
  HttpResponse LoginWithEmailAddress(const HttpRequest& request);
  /// The sign-in limits of an e-mail sign-in, on the network thread before it takes a worker.
  std::optional<HttpResponse> AdmitLogin(const HttpRequest& request);
  /// The HTTP answer of an answer (failures with their status and Retry-After).
  static HttpResponse Reply(const Answer& answer);
  Answer RegisterPlayFabUser(const HttpRequest& request);
  Answer LoginWithFacebook(const std::string& body);
  Answer SendAccountRecoveryEmail(const HttpRequest& request);
  Answer LinkFacebookAccount(const std::string& self, const std::string& body);
  Answer GetUserData(const std::string& self, const std::string& body);
  Answer UpdateUserData(const std::string& self, const std::string& body);
  Answer UpdateUserTitleDisplayName(const std::string& self, const std::string& body);
  Answer GetPhotonAuthenticationToken(const std::string& self, const std::string& body);
  Answer GetFriendsList(const std::string& self, const std::string& body);
  Answer AddFriend(const std::string& self, const std::string& body);
  Answer RemoveFriend(const std::string& self, const std::string& body);
  /// The answer of a sign-in; first makes sure the account has its initial record and coins.
  Answer Ticket(const Account& account, bool newlyCreated, bool social = false);
  /// Refuses a client write of a server-owned key or of a name the payloads cannot carry.
  static std::optional<protocol::Error> RefusedUserData(const protocol::backend::UpdateUserDataRequest& req);

  ServerContext& context_;
  RecoveryMailer& mailer_;
  const IdentityProvider& identities_;
  WalletApi wallet_;
  AccountGrants grants_;
  SignInThrottle* signIn_ = nullptr;
  RecoveryThrottle* recovery_ = nullptr;
  /// How long a password check takes lately (ms): an unknown address's answer waits as long.
  std::atomic<std::int64_t> verifyMs_{0};
  /// Called after a friendship is added or removed (the chat service's cache forgets it).
  std::function<void(const std::string&, const std::string&)> friendsChanged_;

 public:
  void OnFriendsChanged(std::function<void(const std::string&, const std::string&)> fn) {
    friendsChanged_ = std::move(fn);
  }
};

/// The text with ASCII letters in lower case (e-mail addresses as limit keys).
std::string LowerCase(std::string text);
/// A cheap server-side plausibility check of an e-mail address (the game checks the full pattern).
bool LooksLikeEmail(const std::string& email);

}  // namespace ludo::server
