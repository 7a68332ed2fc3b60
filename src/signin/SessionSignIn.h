#pragma once
#include <memory>
#include <string>

#include "services/UserData.h"

namespace accounts {

class Credentials;
class PlayFabManager;

/// The sign-in flow of the session manager: guest, e-mail, registration, password reset and the
/// social sign-in and link; then the common chain (realtime token, realtime and chat connection,
/// profile load, the wait for the lobby, the menu). Also the web backend's registration and sign-in
/// and the writes of a new account's record. Owned by PlayFabManager, which forwards its public
/// operations here; every answer it waits for is guarded by the manager's life.
class SessionSignIn {
 public:
  explicit SessionSignIn(PlayFabManager& owner);
  ~SessionSignIn();
  SessionSignIn(const SessionSignIn&) = delete;
  SessionSignIn& operator=(const SessionSignIn&) = delete;

  void Login();
  void LoginWithEmailAccount();
  void RegisterNewAccountWithID();
  void resetPassword();
  void LoginWithFacebook();
  void LinkFacebookAccount();
  void CheckIfFirstTitleLogin(const std::string& id, bool fb);
  void GetPhotonToken();
  void OnPhotonAuthenticationSuccess(const std::string& token);
  void getPlayerDataRequest();
  void RegisterUserApi(const std::string& userName, const std::string& emailID, const std::string& passWord);
  void LoginApi(const std::string& email, const std::string& passWord);
  /// Asks the account backend for the web token of this account's own web account.
  void WebTokenFromSession(const std::string& name);
  void setInitNewAccountData(bool fb);
  /// The menu once the realtime client is in the lobby (polled every 0.1 s); nothing while a kept
  /// seat is being taken back, whose flow opens the board instead.
  void WaitForLobbyThenMenu();

 private:
  void AfterSignIn(const std::string& kind);
  /// Writes sign-in entries of the record; the profile load waits for every such write.
  void WriteSignInRecord(const services::UserData& data);
  void SignInWriteDone();
  /// Tries the sign-in of that kind ("Guest", "EmailAccount") again after signInRetrySeconds
  /// (silentLinkRetrySeconds soon after a silent link).
  void RetrySignIn(const std::string& kind);
  /// Soon after the realtime link went silent: the link may return any moment, so a new attempt
  /// goes out every silentLinkRetrySeconds without waiting for the one still on its way to fail
  /// (an attempt into a dead link waits out its connect time-out); the first answer wins.
  bool QuickRetry() const;
  /// Called as an attempt of that kind goes out: schedules the next one in quick mode.
  void OverlapNextAttempt(const std::string& kind);
  Credentials& credentials();

  PlayFabManager& owner;
  std::unique_ptr<Credentials> creds;
  int pendingSignInWrites = 0;
  bool profileWaitingForWrites = false;
  bool signedIn = false;  ///< an attempt succeeded: in quick mode the others' answers are dropped
};

}  // namespace accounts
