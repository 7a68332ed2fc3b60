#pragma once
#include <memory>

#include "services/net/AccountBackend.h"
#include "services/net/NetIo.h"

namespace services::net {

/// The backend client over HTTP: POST /Client/<operation> with a JSON body, the session ticket
/// of the last sign-in in the authorisation header. The ticket is kept in memory only.
class BackendClient : public AccountBackend {
 public:
  /// `io` is the transport; by default real sockets (tests give an in-memory one).
  BackendClient(ServerAddress address, std::string titleId, std::unique_ptr<NetIo> io = nullptr);
  void LoginWithCustomID(const std::string& customId, bool createAccount,
                         std::function<void(const SignInResult&)> ok, BackendFail fail) override;
  void LoginWithEmailAddress(const std::string& email, const std::string& password,
                             std::function<void(const SignInResult&)> ok, BackendFail fail) override;
  void RegisterPlayFabUser(const std::string& email, const std::string& password,
                           std::function<void(const SignInResult&)> ok, BackendFail fail) override;
  void LoginWithFacebook(const std::string& accessToken, bool createAccount,
                         std::function<void(const SignInResult&)> ok, BackendFail fail) override;
  void LinkFacebookAccount(const std::string& accessToken, bool forceLink, std::function<void()> ok,
                           BackendFail fail) override;
  void SendAccountRecoveryEmail(const std::string& email, std::function<void()> ok, BackendFail fail) override;
  void GetUserData(const std::string& playFabId, std::function<void(const UserData&)> onSuccess,
                   Failure onFailure) override;
  void UpdateUserData(const UserData& data, UserDataPermission permission, std::function<void()> onSuccess,
                      Failure onFailure) override;
  void UpdateUserTitleDisplayName(const std::string& displayName, std::function<void()> ok,
                                  BackendFail fail) override;
  void GetPhotonAuthenticationToken(const std::string& applicationId,
                                    std::function<void(const std::string& token)> ok, BackendFail fail) override;
  void GetFriendsList(bool includeFacebookFriends, std::function<void(const std::vector<services::FriendEntry>&)> ok,
                      FriendsFailure fail) override;
  void AddFriend(const std::string& friendPlayFabId, std::function<void()> ok, FriendsFailure fail) override;
  void RemoveFriend(const std::string& friendPlayFabId, std::function<void()> ok, FriendsFailure fail) override;
  void ForgetSession() override { ticket.clear(); }
  void Service() override { io->Service(); }

 private:
  /// Posts one operation; `ok` gets the answer's "data" object as text.
  void Call(std::string_view operation, std::string body, std::function<void(const std::string& data)> ok,
            BackendFail fail);
  void SignIn(std::string_view operation, std::string body, std::function<void(const SignInResult&)> ok,
              BackendFail fail);

  ServerAddress address;
  std::string titleId;
  std::string ticket;
  std::unique_ptr<NetIo> io;
};

}  // namespace services::net
