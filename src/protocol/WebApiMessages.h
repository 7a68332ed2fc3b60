#pragma once
// The game's web backend over HTTP: registration, sign-in for a bearer token, coin redemption.
#include <boost/json/object.hpp>
#include <cstdint>
#include <string>
#include <tuple>

#include "protocol/FrameReader.h"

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
/// POST /api/Login body.
struct LoginData {
  std::string email;
  std::string password;
};
/// Answer of both: the bearer token for the redemption calls.
struct TokenAnswer {
  std::string token;
};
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
/// Answer of reedemCoins and checkStatus.
struct RedemptionAnswer {
  std::int64_t id = 0;
  std::string status;
  std::int64_t coins = 0;
  std::string detail;
};

#define LUDO_WEBAPI_CODEC(T)                   \
  void Read(ObjectReader& reader, T& message); \
  void Write(boost::json::object& out, const T& message);
// Every body kind, once: the codec declarations and the list that tests walk are made from it.
#define LUDO_WEBAPI_BODIES(X) \
  X(RegisterData)             \
  X(LoginData)                \
  X(TokenAnswer)              \
  X(ReedeemData)              \
  X(RedemptionAnswer)
LUDO_WEBAPI_BODIES(LUDO_WEBAPI_CODEC)
/// Every body kind (for code that handles each kind, such as the round-trip test).
#define LUDO_BODY_TUPLE(T) std::tuple<T>{},
using Bodies = decltype(std::tuple_cat(LUDO_WEBAPI_BODIES(LUDO_BODY_TUPLE) std::tuple<>{}));
#undef LUDO_BODY_TUPLE
#undef LUDO_WEBAPI_CODEC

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
template <class T>
std::string EncodeBody(const T& message) {
  boost::json::object o;
  Write(o, message);
  return ToText(o);
}
/// Failure answer: {"error":"<ErrorName>","errorCode":N,"message":"..."}.
std::string FailureBody(const Error& error);

}  // namespace ludo::protocol::webapi
