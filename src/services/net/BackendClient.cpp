#include "services/net/BackendClient.h"

#include "protocol/BackendMessages.h"

namespace services::net {

namespace be = ludo::protocol::backend;
using ludo::protocol::ErrorCode;
using ludo::protocol::MakeError;

namespace {

/// Decodes the "data" text of an answer into T, or reports why it could not.
template <class T>
bool DecodeData(const std::string& data, T& out, const BackendFail& fail) {
  auto decoded = be::DecodeBody<T>(data);
  if (!decoded) {
    fail(decoded.error());
    return false;
  }
  out = std::move(*decoded);
  return true;
}

}  // namespace

BackendClient::BackendClient(ServerAddress address, std::string titleId, std::unique_ptr<NetIo> transport)
    : address(std::move(address)),
      titleId(std::move(titleId)),
      io(transport ? std::move(transport) : MakeSocketNetIo()) {}

void BackendClient::Call(std::string_view operation, std::string body,
                         std::function<void(const std::string& data)> ok, BackendFail fail) {
  std::map<std::string, std::string> headers;
  if (!ticket.empty()) headers[std::string(be::kTicketHeader)] = ticket;
  std::string target = std::string(be::kPathPrefix) + std::string(operation);
  io->Http("POST", address, target, headers, std::move(body),
           [ok = std::move(ok), fail = std::move(fail)](HttpResponse response) {
             if (!response.ok()) {
               fail(MakeError(ErrorCode::ServiceUnavailable, response.transportError));
               return;
             }
             auto data = be::ReadEnvelope(response.body);
             if (!data) {
               fail(data.error());
               return;
             }
             ok(ludo::protocol::ToText(*data));
           });
}

void BackendClient::SignIn(std::string_view operation, std::string body,
                           std::function<void(const SignInResult&)> ok, BackendFail fail) {
  Call(operation, std::move(body),
       [this, ok = std::move(ok), fail](const std::string& data) {
         be::LoginResult result;
         if (!DecodeData(data, result, fail)) return;
         ticket = result.sessionTicket;
         ok(SignInResult{result.playFabId, result.newlyCreated});
       },
       fail);
}

void BackendClient::LoginWithCustomID(const std::string& customId, bool createAccount,
                                      std::function<void(const SignInResult&)> ok, BackendFail fail) {
  be::LoginWithCustomIDRequest req;
  req.titleId = titleId;
  req.customId = customId;
  req.createAccount = createAccount;
  SignIn(be::kLoginWithCustomID, be::EncodeBody(req), std::move(ok), std::move(fail));
}

void BackendClient::LoginWithEmailAddress(const std::string& email, const std::string& password,
                                          std::function<void(const SignInResult&)> ok, BackendFail fail) {
  be::LoginWithEmailAddressRequest req;
  req.titleId = titleId;
  req.email = email;
  req.password = password;
  SignIn(be::kLoginWithEmailAddress, be::EncodeBody(req), std::move(ok), std::move(fail));
}

void BackendClient::RegisterPlayFabUser(const std::string& email, const std::string& password,
                                        std::function<void(const SignInResult&)> ok, BackendFail fail) {
  be::RegisterPlayFabUserRequest req;
  req.titleId = titleId;
  req.email = email;
  req.password = password;
  req.requireBothUsernameAndEmail = false;
  SignIn(be::kRegisterPlayFabUser, be::EncodeBody(req), std::move(ok), std::move(fail));
}

void BackendClient::LoginWithFacebook(const std::string& accessToken, bool createAccount,
                                      std::function<void(const SignInResult&)> ok, BackendFail fail) {
  be::LoginWithFacebookRequest req;
  req.titleId = titleId;
  req.accessToken = accessToken;
  req.createAccount = createAccount;
  SignIn(be::kLoginWithFacebook, be::EncodeBody(req), std::move(ok), std::move(fail));
}

void BackendClient::LinkFacebookAccount(const std::string& accessToken, bool forceLink, std::function<void()> ok,
                                        BackendFail fail) {
  be::LinkFacebookAccountRequest req;
  req.accessToken = accessToken;
  req.forceLink = forceLink;
  Call(be::kLinkFacebookAccount, be::EncodeBody(req), [ok = std::move(ok)](const std::string&) { ok(); },
       std::move(fail));
}

void BackendClient::SendAccountRecoveryEmail(const std::string& email, std::function<void()> ok, BackendFail fail) {
  be::SendAccountRecoveryEmailRequest req;
  req.titleId = titleId;
  req.email = email;
  Call(be::kSendAccountRecoveryEmail, be::EncodeBody(req), [ok = std::move(ok)](const std::string&) { ok(); },
       std::move(fail));
}

void BackendClient::GetUserData(const std::string& playFabId, std::function<void(const UserData&)> onSuccess,
                                Failure onFailure) {
  be::GetUserDataRequest req;
  req.playFabId = playFabId;
  BackendFail fail = [onFailure](const BackendError& e) { onFailure(e.message); };
  Call(be::kGetUserData, be::EncodeBody(req),
       [ok = std::move(onSuccess), fail](const std::string& data) {
         be::UserDataResult result;
         if (!DecodeData(data, result, fail)) return;
         UserData map;
         for (const auto& [key, record] : result.data) map[key] = record.value;
         ok(map);
       },
       fail);
}

namespace {
BackendFail FriendsFail(services::FriendsBackend::FriendsFailure fail) {
  return [fail = std::move(fail)](const BackendError& e) { fail(std::string(e.Name()), e.message); };
}
}  // namespace

void BackendClient::GetFriendsList(bool includeFacebookFriends,
                                   std::function<void(const std::vector<services::FriendEntry>&)> ok,
                                   FriendsFailure fail) {
  be::GetFriendsListRequest req;
  req.includeFacebookFriends = includeFacebookFriends;
  BackendFail failed = FriendsFail(std::move(fail));
  Call(be::kGetFriendsList, be::EncodeBody(req),
       [ok = std::move(ok), failed](const std::string& data) {
         be::FriendsListResult result;
         if (!DecodeData(data, result, failed)) return;
         std::vector<services::FriendEntry> friends;
         for (const auto& f : result.friends) friends.push_back({f.friendPlayFabId, f.titleDisplayName, f.facebookId});
         ok(friends);
       },
       failed);
}

void BackendClient::AddFriend(const std::string& friendPlayFabId, std::function<void()> ok, FriendsFailure fail) {
  be::FriendRequest req;
  req.friendPlayFabId = friendPlayFabId;
  Call(be::kAddFriend, be::EncodeBody(req), [ok = std::move(ok)](const std::string&) { ok(); },
       FriendsFail(std::move(fail)));
}

void BackendClient::RemoveFriend(const std::string& friendPlayFabId, std::function<void()> ok, FriendsFailure fail) {
  be::FriendRequest req;
  req.friendPlayFabId = friendPlayFabId;
  Call(be::kRemoveFriend, be::EncodeBody(req), [ok = std::move(ok)](const std::string&) { ok(); },
       FriendsFail(std::move(fail)));
}

void BackendClient::UpdateUserData(const UserData& data, UserDataPermission permission,
                                   std::function<void()> onSuccess, Failure onFailure) {
  be::UpdateUserDataRequest req;
  req.data = data;
  req.permission = permission == UserDataPermission::Public ? be::Permission::Public : be::Permission::Private;
  Call(be::kUpdateUserData, be::EncodeBody(req), [ok = std::move(onSuccess)](const std::string&) { ok(); },
       [onFailure](const BackendError& e) { onFailure(e.message); });
}

void BackendClient::UpdateUserTitleDisplayName(const std::string& displayName, std::function<void()> ok,
                                               BackendFail fail) {
  be::UpdateUserTitleDisplayNameRequest req;
  req.displayName = displayName;
  Call(be::kUpdateUserTitleDisplayName, be::EncodeBody(req), [ok = std::move(ok)](const std::string&) { ok(); },
       std::move(fail));
}

void BackendClient::GetPhotonAuthenticationToken(const std::string& applicationId,
                                                 std::function<void(const std::string& token)> ok, BackendFail fail) {
  be::GetPhotonAuthenticationTokenRequest req;
  req.photonApplicationId = applicationId;
  Call(be::kGetPhotonAuthenticationToken, be::EncodeBody(req),
       [ok = std::move(ok), fail](const std::string& data) {
         be::PhotonTokenResult result;
         if (!DecodeData(data, result, fail)) return;
         ok(result.photonCustomAuthenticationToken);
       },
       fail);
}

}  // namespace services::net
