#pragma once
// The account and profile backend over HTTP: POST kPathPrefix + operation name, JSON body.
// Every call but the sign-in ones carries the session ticket in the kTicketHeader header.
// Success: {"code":200,"status":"OK","data":{...}}; failure: {"code":S,"status":"...",
// "error":"<ErrorName>","errorCode":N,"errorMessage":"..."} (see Envelope below).
#include <boost/json/object.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "protocol/FrameReader.h"

namespace ludo::protocol::backend {

inline constexpr std::string_view kPathPrefix = "/Client/";
inline constexpr std::string_view kTicketHeader = "X-Authorization";

/// Operation names (the path after kPathPrefix).
inline constexpr std::string_view kLoginWithCustomID = "LoginWithCustomID";
inline constexpr std::string_view kLoginWithEmailAddress = "LoginWithEmailAddress";
inline constexpr std::string_view kRegisterPlayFabUser = "RegisterPlayFabUser";
inline constexpr std::string_view kLoginWithFacebook = "LoginWithFacebook";
inline constexpr std::string_view kLinkFacebookAccount = "LinkFacebookAccount";
inline constexpr std::string_view kSendAccountRecoveryEmail = "SendAccountRecoveryEmail";
inline constexpr std::string_view kGetUserData = "GetUserData";
inline constexpr std::string_view kUpdateUserData = "UpdateUserData";
inline constexpr std::string_view kUpdateUserTitleDisplayName = "UpdateUserTitleDisplayName";
inline constexpr std::string_view kGetPhotonAuthenticationToken = "GetPhotonAuthenticationToken";
inline constexpr std::string_view kGetFriendsList = "GetFriendsList";
inline constexpr std::string_view kAddFriend = "AddFriend";
inline constexpr std::string_view kRemoveFriend = "RemoveFriend";

/// User-data permission: public entries are readable by every signed-in player.
enum class Permission { Private = 0, Public = 1 };

// ---- requests ----
struct LoginWithCustomIDRequest {
  std::string titleId;
  std::string customId;
  bool createAccount = false;
};
struct LoginWithEmailAddressRequest {
  std::string titleId;
  std::string email;
  std::string password;
};
struct RegisterPlayFabUserRequest {
  std::string titleId;
  std::string email;
  std::string password;
  bool requireBothUsernameAndEmail = false;
};
struct LoginWithFacebookRequest {
  std::string titleId;
  std::string accessToken;
  bool createAccount = false;
};
struct LinkFacebookAccountRequest {
  std::string accessToken;
  bool forceLink = false;
};
struct SendAccountRecoveryEmailRequest {
  std::string titleId;
  std::string email;
};
/// Reads the caller's record when playFabId is empty, else that player's public entries.
struct GetUserDataRequest {
  std::string playFabId;
};
struct UpdateUserDataRequest {
  std::string playFabId;  ///< optional; if given it must be the caller's own id (else NotOwner)
  std::map<std::string, std::string> data;
  Permission permission = Permission::Private;
  std::vector<std::string> keysToRemove;
};
struct UpdateUserTitleDisplayNameRequest {
  std::string displayName;
};
struct GetPhotonAuthenticationTokenRequest {
  std::string photonApplicationId;
};
struct GetFriendsListRequest {
  bool includeFacebookFriends = false;
};
struct FriendRequest {
  std::string friendPlayFabId;
};  ///< AddFriend and RemoveFriend

// ---- results (the "data" member) ----
struct LoginResult {
  std::string playFabId;
  bool newlyCreated = false;
  std::string sessionTicket;
};
struct UserDataRecord {
  std::string value;
  std::string lastUpdated;
  Permission permission = Permission::Public;
};
struct UserDataResult {
  std::string playFabId;
  std::map<std::string, UserDataRecord> data;
};
struct DisplayNameResult {
  std::string displayName;
};
struct PhotonTokenResult {
  std::string photonCustomAuthenticationToken;
};
struct FriendInfo {
  std::string friendPlayFabId;
  std::string titleDisplayName;
  std::string facebookId;
};
struct FriendsListResult {
  std::vector<FriendInfo> friends;
};

#define LUDO_BACKEND_CODEC(T)                  \
  void Read(ObjectReader& reader, T& message); \
  void Write(boost::json::object& out, const T& message);
// Every body kind, once: the codec declarations and the list that tests walk are made from it.
#define LUDO_BACKEND_BODIES(X)           \
  X(LoginWithCustomIDRequest)            \
  X(LoginWithEmailAddressRequest)        \
  X(RegisterPlayFabUserRequest)          \
  X(LoginWithFacebookRequest)            \
  X(LinkFacebookAccountRequest)          \
  X(SendAccountRecoveryEmailRequest)     \
  X(GetUserDataRequest)                  \
  X(UpdateUserDataRequest)               \
  X(UpdateUserTitleDisplayNameRequest)   \
  X(GetPhotonAuthenticationTokenRequest) \
  X(GetFriendsListRequest)               \
  X(FriendRequest)                       \
  X(LoginResult)                         \
  X(UserDataResult)                      \
  X(DisplayNameResult)                   \
  X(PhotonTokenResult)                   \
  X(FriendsListResult)
LUDO_BACKEND_BODIES(LUDO_BACKEND_CODEC)
/// Every body kind (for code that handles each kind, such as the round-trip test).
#define LUDO_BODY_TUPLE(T) std::tuple<T>{},
using Bodies = decltype(std::tuple_cat(LUDO_BACKEND_BODIES(LUDO_BODY_TUPLE) std::tuple<>{}));
#undef LUDO_BODY_TUPLE
#undef LUDO_BACKEND_CODEC

/// Decodes a JSON body into T (typed error on any bad field).
template <class T>
Result<T> DecodeBody(std::string_view text) {
  auto object = ParseJsonObject(text);
  if (!object) return object.error();
  T message;
  ObjectReader reader(*object);
  Read(reader, message);
  if (!reader.ok()) return reader.error();
  return message;
}
/// Encodes T as a JSON body.
template <class T>
std::string EncodeBody(const T& message) {
  boost::json::object o;
  Write(o, message);
  return ToText(o);
}

/// The success and failure envelopes of every backend answer.
std::string SuccessEnvelope(const boost::json::object& data);
std::string FailureEnvelope(const Error& error);
/// Reads an answer: the "data" object on success, else the Error it carries.
Result<boost::json::object> ReadEnvelope(std::string_view body);

}  // namespace ludo::protocol::backend
