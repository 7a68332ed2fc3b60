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
#include "protocol/Limits.h"
#include "protocol/MessageCodec.h"
#include "protocol/MessageSchema.h"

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
constexpr std::array<std::string_view, 2> EnumNames(std::type_identity<Permission>) { return {"Private", "Public"}; }

/// The values a client writes: at most kMaxUserDataKeysPerWrite texts under non-empty keys, each
/// within its limit.
struct UserDataWrite {
  static void Read(ObjectReader& r, std::string_view key, const FieldRules& rules,
                   std::map<std::string, std::string>& data);
  static void Write(boost::json::object& o, std::string_view key, const FieldRules& rules,
                    const std::map<std::string, std::string>& data);
};
/// A friend's Facebook id, nested as {"FacebookInfo": {"FacebookId": ...}}.
struct FacebookInfoField {
  static void Read(ObjectReader& r, std::string_view key, const FieldRules& rules, std::string& id);
  static void Write(boost::json::object& o, std::string_view key, const FieldRules& rules, const std::string& id);
};

using protocol::Read;
using protocol::Write;

// ---- requests ----
struct LoginWithCustomIDRequest {
  std::string titleId;
  std::string customId;
  bool createAccount = false;
};
LUDO_FIELDS(LoginWithCustomIDRequest, Field("TitleId", &Self::titleId, MaxLen{kMaxIdLength}, kOptional),
            Field("CustomId", &Self::customId, MaxLen{kMaxCustomIdLength},
                  Check{[](std::string_view id) { return id.size() >= 8; }, ErrorCode::InvalidRequest,
                        "CustomId is too short"}),
            Field("CreateAccount", &Self::createAccount, kOptional))
struct LoginWithEmailAddressRequest {
  std::string titleId;
  std::string email;
  std::string password;
};
LUDO_FIELDS(LoginWithEmailAddressRequest, Field("TitleId", &Self::titleId, MaxLen{kMaxIdLength}, kOptional),
            Field("Email", &Self::email, MaxLen{kMaxEmailLength}),
            Field("Password", &Self::password, MaxLen{kMaxPasswordLength}))
struct RegisterPlayFabUserRequest {
  std::string titleId;
  std::string email;
  std::string password;
  bool requireBothUsernameAndEmail = false;
};
LUDO_FIELDS(RegisterPlayFabUserRequest, Field("TitleId", &Self::titleId, MaxLen{kMaxIdLength}, kOptional),
            Field("Email", &Self::email, MaxLen{kMaxEmailLength}),
            Field("Password", &Self::password, MaxLen{kMaxPasswordLength}),
            Field("RequireBothUsernameAndEmail", &Self::requireBothUsernameAndEmail, kOptional))
struct LoginWithFacebookRequest {
  std::string titleId;
  std::string accessToken;
  bool createAccount = false;
};
LUDO_FIELDS(LoginWithFacebookRequest, Field("TitleId", &Self::titleId, MaxLen{kMaxIdLength}, kOptional),
            Field("AccessToken", &Self::accessToken, MaxLen{kMaxTokenLength}),
            Field("CreateAccount", &Self::createAccount, kOptional))
struct LinkFacebookAccountRequest {
  std::string accessToken;
  bool forceLink = false;
};
LUDO_FIELDS(LinkFacebookAccountRequest, Field("AccessToken", &Self::accessToken, MaxLen{kMaxTokenLength}),
            Field("ForceLink", &Self::forceLink, kOptional))
struct SendAccountRecoveryEmailRequest {
  std::string titleId;
  std::string email;
};
LUDO_FIELDS(SendAccountRecoveryEmailRequest, Field("TitleId", &Self::titleId, MaxLen{kMaxIdLength}, kOptional),
            Field("Email", &Self::email, MaxLen{kMaxEmailLength}))
/// Reads the caller's record when playFabId is empty, else that player's public entries.
struct GetUserDataRequest {
  std::string playFabId;
};
LUDO_FIELDS(GetUserDataRequest, Field("PlayFabId", &Self::playFabId, MaxLen{kMaxIdLength}, kOptional, kOmitEmpty))
struct UpdateUserDataRequest {
  std::string playFabId;  ///< optional; if given it must be the caller's own id (else NotOwner)
  std::map<std::string, std::string> data;
  Permission permission = Permission::Private;
  std::vector<std::string> keysToRemove;
};
LUDO_FIELDS(UpdateUserDataRequest, Field("PlayFabId", &Self::playFabId, MaxLen{kMaxIdLength}, kOptional, kOmitEmpty),
            Field<UserDataWrite>("Data", &Self::data, kOptional),
            Field("Permission", &Self::permission, MaxLen{16}, kOptional,
                  UnknownName{"Permission must be Public or Private"}),
            Field("KeysToRemove", &Self::keysToRemove, MaxLen{kMaxUserDataKeyLength},
                  MaxCount{kMaxUserDataKeysPerWrite}, kOptional, kOmitEmpty))
struct UpdateUserTitleDisplayNameRequest {
  std::string displayName;
};
LUDO_FIELDS(UpdateUserTitleDisplayNameRequest, Field("DisplayName", &Self::displayName, MaxLen{kMaxNameLength},
                                                     Check{[](std::string_view name) { return !name.empty(); },
                                                           ErrorCode::InvalidRequest, "DisplayName must not be empty"}))
struct GetPhotonAuthenticationTokenRequest {
  std::string photonApplicationId;
};
LUDO_FIELDS(GetPhotonAuthenticationTokenRequest,
            Field("PhotonApplicationId", &Self::photonApplicationId, MaxLen{kMaxIdLength}, kOptional))
struct GetFriendsListRequest {
  bool includeFacebookFriends = false;
};
LUDO_FIELDS(GetFriendsListRequest, Field("IncludeFacebookFriends", &Self::includeFacebookFriends, kOptional))
struct FriendRequest {
  std::string friendPlayFabId;
};  ///< AddFriend and RemoveFriend
LUDO_FIELDS(FriendRequest, Field("FriendPlayFabId", &Self::friendPlayFabId, MaxLen{kMaxIdLength}))

// ---- results (the "data" member) ----
struct LoginResult {
  std::string playFabId;
  bool newlyCreated = false;
  std::string sessionTicket;
};
LUDO_FIELDS(LoginResult, Field("PlayFabId", &Self::playFabId, MaxLen{kMaxIdLength}),
            Field("NewlyCreated", &Self::newlyCreated, kOptional),
            Field("SessionTicket", &Self::sessionTicket, MaxLen{kMaxTokenLength}))
struct UserDataRecord {
  std::string value;
  std::string lastUpdated;
  Permission permission = Permission::Public;
};
LUDO_FIELDS(UserDataRecord, Field("Value", &Self::value, MaxLen{kMaxUserDataValueLength}),
            Field("LastUpdated", &Self::lastUpdated, MaxLen{64}, kOptional),
            Field("Permission", &Self::permission, MaxLen{16}, kOptional))
struct UserDataResult {
  std::string playFabId;
  std::map<std::string, UserDataRecord> data;
};
LUDO_FIELDS(UserDataResult, Field("PlayFabId", &Self::playFabId, MaxLen{kMaxIdLength}, kOptional),
            Field("Data", &Self::data))
struct DisplayNameResult {
  std::string displayName;
};
LUDO_FIELDS(DisplayNameResult, Field("DisplayName", &Self::displayName, MaxLen{kMaxNameLength}))
struct PhotonTokenResult {
  std::string photonCustomAuthenticationToken;
};
LUDO_FIELDS(PhotonTokenResult,
            Field("PhotonCustomAuthenticationToken", &Self::photonCustomAuthenticationToken, MaxLen{kMaxTokenLength}))
struct FriendInfo {
  std::string friendPlayFabId;
  std::string titleDisplayName;
  std::string facebookId;
};
LUDO_FIELDS(FriendInfo, Field("FriendPlayFabId", &Self::friendPlayFabId, MaxLen{kMaxIdLength}),
            Field("TitleDisplayName", &Self::titleDisplayName, MaxLen{kMaxNameLength}, kOptional),
            Field<FacebookInfoField>("FacebookInfo", &Self::facebookId, MaxLen{kMaxIdLength}, kOptional, kOmitEmpty))
struct FriendsListResult {
  std::vector<FriendInfo> friends;
};
LUDO_FIELDS(FriendsListResult, Field("Friends", &Self::friends, MaxCount{kMaxFriends}, kOptional))

// Every body kind, once: the list that tests walk.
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
/// Every body kind (for code that handles each kind, such as the round-trip test).
#define LUDO_BODY_TUPLE(T) std::tuple<T>{},
using Bodies = decltype(std::tuple_cat(LUDO_BACKEND_BODIES(LUDO_BODY_TUPLE) std::tuple<>{}));
#undef LUDO_BODY_TUPLE

using protocol::DecodeBody;
using protocol::EncodeBody;

/// The success and failure envelopes of every backend answer.
std::string SuccessEnvelope(const boost::json::object& data);
std::string FailureEnvelope(const Error& error);
/// Reads an answer: the "data" object on success, else the Error it carries.
Result<boost::json::object> ReadEnvelope(std::string_view body);

}  // namespace ludo::protocol::backend
