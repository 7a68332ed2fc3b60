#pragma once
#include <boost/json/object.hpp>
#include <memory>

#include "services/AdService.h"
#include "services/VideoRewardBackend.h"
#include "services/net/AccountBackend.h"
#include "services/net/NetIo.h"

namespace services::net {

/// The backend client over HTTP: POST /Client/<operation> with a JSON body, the session ticket
/// of the last sign-in in the authorisation header. The ticket is kept in memory only.
class BackendClient : public AccountBackend,
                      public services::WalletBackend,
                      public services::VideoRewardBackend,
                      public services::AdRewardServer {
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
  void LinkFacebookAccount(const std::string& accessToken, bool forceLink,
                           std::function<void(const services::UserData& values)> ok, BackendFail fail) override;
  void SendAccountRecoveryEmail(const std::string& email, std::function<void()> ok, BackendFail fail) override;
  void GetUserData(const std::string& playFabId, std::function<void(const UserData&)> onSuccess,
                   Failure onFailure) override;
  void UpdateUserData(const UserData& data, UserDataPermission permission, std::function<void()> onSuccess,
                      Failure onFailure) override;
  void UpdateUserTitleDisplayName(const std::string& displayName, std::function<void()> ok, BackendFail fail) override;
  void GetPhotonAuthenticationToken(const std::string& applicationId, std::function<void(const std::string& token)> ok,
                                    BackendFail fail) override;
  void GetFriendsList(bool includeFacebookFriends, std::function<void(const std::vector<services::FriendEntry>&)> ok,
                      FriendsFailure fail) override;
  void AddFriend(const std::string& friendPlayFabId, std::function<void()> ok, FriendsFailure fail) override;
  void RemoveFriend(const std::string& friendPlayFabId, std::function<void()> ok, FriendsFailure fail) override;
  WalletBackend* Wallet() override { return this; }
  void SpinFortuneWheel(const std::string& requestId, bool free, Done ok, WalletFailure fail) override;
  void BuyPack(const std::string& requestId, const std::string& kind, int index, Done ok, WalletFailure fail) override;
  void PurchaseStoreProduct(const std::string& productId, Done ok, WalletFailure fail) override;
  void RedeemStoreReceipt(const std::string& receipt, Done ok, WalletFailure fail) override;
  void GetWebApiToken(const std::string& name, Done ok, WalletFailure fail) override;
  /// The rewarded video (BackendClientVideoReward.cpp): the ad network's confirmation and its payment.
  void ConfirmReward(std::function<void(const std::string& confirmation)> ok,
                     std::function<void(const std::string& message)> fail) override;
  void ClaimVideoReward(const std::string& confirmation, Paid ok, Refused fail) override;
  void ForgetSession() override { ticket.clear(); }
  void Service() override { io->Service(); }

 private:
  /// Posts one operation; `ok` gets the answer's "data" object as text.
  void Call(std::string_view operation, std::string body, std::function<void(const std::string& data)> ok,
            BackendFail fail);
  /// Posts one wallet operation; `read` turns the answer's "data" into the outcome.
  void WalletCall(std::string_view operation, const boost::json::object& body,
                  std::function<bool(const boost::json::object& data, services::WalletOutcome& out)> read, Done ok,
                  WalletFailure fail);
  // Takes operation and text as strings of its own, so they do not depend on the caller's views
  // while an answer is awaited. With kWalletRetries at 2, one wallet call goes out at most three
  // times.
  void SendWallet(std::string operation, std::string text,
                  std::function<bool(const boost::json::object& data, services::WalletOutcome& out)> read, Done ok,
                  WalletFailure fail, int retries);
  /// Times a wallet call is sent again after its answer was lost.
  static constexpr int kWalletRetries = 2;
  void SignIn(std::string_view operation, std::string body, std::function<void(const SignInResult&)> ok,
              BackendFail fail);

  ServerAddress address;
  std::string titleId;
  // Empty before the first sign-in and after ForgetSession(). A new sign-in changes the identity
  // for wallet and video calls too, as they share it.
  std::string ticket;
  // Declared last and so destroyed first, while the fields above still exist.
  std::unique_ptr<NetIo> io;
};

}  // namespace services::net
