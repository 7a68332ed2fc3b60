#pragma once
// The game's web backend over HTTP: registration, sign-in for a bearer token, coin redemption.
#include <boost/json/object.hpp>
#include <cstdint>
#include <string>
#include <tuple>

#include "protocol/FrameReader.h"
#include "protocol/Limits.h"
#include "protocol/MessageCodec.h"
#include "protocol/MessageSchema.h"

namespace ludo::protocol::webapi {

inline constexpr std::string_view kRegisterPath = "/api/Register";
inline constexpr std::string_view kLoginPath = "/api/Login";
inline constexpr std::string_view kRedeemPath = "/api/coins/reedemCoins";
/// GET with "?id=N".
inline constexpr std::string_view kCheckStatusPath = "/api/coins/checkStatus";

/// Redemption request states.
inline constexpr std::string_view kStatusPending = "Pending";
inline constexpr std::string_view kStatusApproved = "Approved";
inline constexpr std::string_view kStatusRejected = "Rejected";

/// POST /api/Register body.
struct RegisterData {
  std::string name;
  std::string email;
  std::string password;
  bool isactive = true;
};
LUDO_FIELDS(RegisterData, Field("name", &Self::name, MaxLen{kMaxNameLength}),
            Field("email", &Self::email, MaxLen{kMaxEmailLength}),
            Field("password", &Self::password, MaxLen{kMaxPasswordLength}),
            Field("isactive", &Self::isactive, kOptional))
/// POST /api/Login body.
struct LoginData {
  std::string email;
  std::string password;
};
LUDO_FIELDS(LoginData, Field("email", &Self::email, MaxLen{kMaxEmailLength}),
            Field("password", &Self::password, MaxLen{kMaxPasswordLength}))
/// Answer of both: the bearer token for the redemption calls.
struct TokenAnswer {
  std::string token;
};
LUDO_FIELDS(TokenAnswer, Field("token", &Self::token, MaxLen{kMaxTokenLength}))
/// POST /api/coins/reedemCoins body (member names as the game sends them).
struct ReedeemData {
  std::int64_t id = 0;
  std::string playerName;
  std::string playerID;
  std::int64_t timeSpan = 1;
  std::int64_t coins = 0;
  std::string accountNumber;
  std::string accounttype;     ///< "jazzCash" or "easyPaise"
  std::string bankAccoutName;  ///< the same wallet kind name again
  std::string accountTitle;
  std::string time;  ///< ISO 8601, as sent
  std::string status;
  std::string detail;
};
LUDO_FIELDS(ReedeemData, Field("id", &Self::id, Range{0, INT32_MAX}, kOptional),
            Field("playerName", &Self::playerName, MaxLen{kMaxNameLength}, kOptional),
            Field("playerID", &Self::playerID, MaxLen{kMaxIdLength}),
            Field("timeSpan", &Self::timeSpan, Range{0, INT32_MAX}, kOptional),
            Field("coins", &Self::coins, Range{0, INT32_MAX}),
            Field("accountNumber", &Self::accountNumber, MaxLen{kMaxAccountFieldLength}),
            Field("accounttype", &Self::accounttype, MaxLen{32}),
            Field("bankAccoutName", &Self::bankAccoutName, MaxLen{32}, kOptional),
            Field("accountTitle", &Self::accountTitle, MaxLen{kMaxAccountFieldLength}),
            Field("time", &Self::time, MaxLen{64}, kOptional), Field("status", &Self::status, MaxLen{32}, kOptional),
            Field("detail", &Self::detail, MaxLen{256}, kOptional))
/// Answer of reedemCoins and checkStatus.
struct RedemptionAnswer {
  std::int64_t id = 0;
  std::string status;
  std::int64_t coins = 0;
  std::string detail;
};
LUDO_FIELDS(RedemptionAnswer, Field("id", &Self::id, Range{0, INT64_MAX}), Field("status", &Self::status, MaxLen{32}),
            Field("coins", &Self::coins, Range{0, INT64_MAX}, kOptional),
            Field("detail", &Self::detail, MaxLen{256}, kOptional))

using protocol::Read;
using protocol::Write;

// Every body kind, once: the list that tests walk.
#define LUDO_WEBAPI_BODIES(X) \
  X(RegisterData)             \
  X(LoginData)                \
  X(TokenAnswer)              \
  X(ReedeemData)              \
  X(RedemptionAnswer)
/// Every body kind (for code that handles each kind, such as the round-trip test).
#define LUDO_BODY_TUPLE(T) std::tuple<T>{},
using Bodies = decltype(std::tuple_cat(LUDO_WEBAPI_BODIES(LUDO_BODY_TUPLE) std::tuple<>{}));
#undef LUDO_BODY_TUPLE

using protocol::DecodeBody;
using protocol::EncodeBody;
/// Failure answer: {"error":"<ErrorName>","errorCode":N,"message":"..."}.
std::string FailureBody(const Error& error);

}  // namespace ludo::protocol::webapi
