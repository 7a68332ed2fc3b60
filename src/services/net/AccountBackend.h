#pragma once
// The account and profile backend as the game calls it: sign-in, registration, recovery e-mail,
// user data, display name and the realtime token. Every call takes a success and a failure
// callback; both arrive on the game's thread inside Service().
#include <functional>
#include <map>
#include <string>

#include "protocol/ErrorCode.h"
#include "services/FriendsBackend.h"
#include "services/ProfileBackend.h"

namespace services::net {

using BackendError = ludo::protocol::Error;
using BackendFail = std::function<void(const BackendError&)>;

/// What a sign-in answers with.
struct SignInResult {
  std::string playFabId;
  bool newlyCreated = false;
};

/// The backend client: the profile seam of the board (services::ProfileBackend: user data), the
/// friends list (services::FriendsBackend), plus
/// sign-in, registration, recovery e-mail, display name and the realtime token. The session of
/// the last sign-in authorises every later call.
class AccountBackend : public services::ProfileBackend, public services::FriendsBackend {
 public:
  ~AccountBackend() override = default;
  virtual void LoginWithCustomID(const std::string& customId, bool createAccount,
                                 std::function<void(const SignInResult&)> ok, BackendFail fail) = 0;
  virtual void LoginWithEmailAddress(const std::string& email, const std::string& password,
                                     std::function<void(const SignInResult&)> ok, BackendFail fail) = 0;
  virtual void RegisterPlayFabUser(const std::string& email, const std::string& password,
                                   std::function<void(const SignInResult&)> ok, BackendFail fail) = 0;
  /// Signs in with a social identity's access token (a new account when none is linked to it).
  virtual void LoginWithFacebook(const std::string& accessToken, bool createAccount,
                                 std::function<void(const SignInResult&)> ok, BackendFail fail) = 0;
  /// Links a social identity to the signed-in account; `forceLink` moves it from another account.
  /// `ok` gets the values the server keeps after the link ("Coins", with the link bonus if paid).
  virtual void LinkFacebookAccount(const std::string& accessToken, bool forceLink,
                                   std::function<void(const services::UserData& values)> ok, BackendFail fail) = 0;
  virtual void SendAccountRecoveryEmail(const std::string& email, std::function<void()> ok, BackendFail fail) = 0;
  virtual void UpdateUserTitleDisplayName(const std::string& displayName, std::function<void()> ok,
                                          BackendFail fail) = 0;
  virtual void GetPhotonAuthenticationToken(const std::string& applicationId,
                                            std::function<void(const std::string& token)> ok, BackendFail fail) = 0;
  /// Forgets the session (sign-out, lost connection).
  virtual void ForgetSession() = 0;
  virtual void Service() = 0;
};

}  // namespace services::net
