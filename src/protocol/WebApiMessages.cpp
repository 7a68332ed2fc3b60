/*
 * Converts the web backend's bodies between JSON objects and structs through one Read and Write
 * pair per kind, and builds the failure body. DecodeBody runs the matching Read and asks the
 * reader for its error once afterwards, so a Read here goes through its fields without testing
 * each. EncodeBody runs Write on a fresh object and turns it into text. A key must be spelled
 * alike in both halves of a pair, or its value is lost in the round trip.
 */
#include "protocol/WebApiMessages.h"

#include "protocol/Limits.h"

namespace ludo::protocol::webapi {

namespace json = boost::json;

void Read(ObjectReader& r, RegisterData& m) {
  m.name = r.String("name", kMaxNameLength);
  m.email = r.String("email", kMaxEmailLength);
  m.password = r.String("password", kMaxPasswordLength);
  m.isactive = r.Bool("isactive", false, true);
}
void Write(json::object& o, const RegisterData& m) {
  o["name"] = m.name;
  o["email"] = m.email;
  o["password"] = m.password;
  o["isactive"] = m.isactive;
}
void Read(ObjectReader& r, LoginData& m) {
  m.email = r.String("email", kMaxEmailLength);
  m.password = r.String("password", kMaxPasswordLength);
}
void Write(json::object& o, const LoginData& m) {
  o["email"] = m.email;
  o["password"] = m.password;
}
void Read(ObjectReader& r, TokenAnswer& m) { m.token = r.String("token", kMaxTokenLength); }
void Write(json::object& o, const TokenAnswer& m) { o["token"] = m.token; }
// The keys are the wire spelling, bankAccoutName included, so a key cannot be renamed here alone.
// The fallbacks for id and timeSpan, 0 and 1, match the struct's own initial values.
void Read(ObjectReader& r, ReedeemData& m) {
  m.id = r.Int("id", 0, INT32_MAX, false, 0);
  m.playerName = r.String("playerName", kMaxNameLength, false);
  m.playerID = r.String("playerID", kMaxIdLength);
  m.timeSpan = r.Int("timeSpan", 0, INT32_MAX, false, 1);
  m.coins = r.Int("coins", 0, INT32_MAX);
  m.accountNumber = r.String("accountNumber", kMaxAccountFieldLength);
  m.accounttype = r.String("accounttype", 32);
  m.bankAccoutName = r.String("bankAccoutName", 32, false);
  m.accountTitle = r.String("accountTitle", kMaxAccountFieldLength);
  m.time = r.String("time", 64, false);
  m.status = r.String("status", 32, false);
  m.detail = r.String("detail", 256, false);
}
// Writes each key even when its value is empty or a default, so an encoded body shows fields that
// the decoded one may have left out.
void Write(json::object& o, const ReedeemData& m) {
  o["id"] = m.id;
  o["playerName"] = m.playerName;
  o["playerID"] = m.playerID;
  o["timeSpan"] = m.timeSpan;
  o["coins"] = m.coins;
  o["accountNumber"] = m.accountNumber;
  o["accounttype"] = m.accounttype;
  o["bankAccoutName"] = m.bankAccoutName;
  o["accountTitle"] = m.accountTitle;
  o["time"] = m.time;
  o["status"] = m.status;
  o["detail"] = m.detail;
}
void Read(ObjectReader& r, RedemptionAnswer& m) {
  m.id = r.Int("id", 0, INT64_MAX);
  m.status = r.String("status", 32);
  m.coins = r.Int("coins", 0, INT64_MAX, false, 0);
  m.detail = r.String("detail", 256, false);
}
void Write(json::object& o, const RedemptionAnswer& m) {
  o["id"] = m.id;
  o["status"] = m.status;
  o["coins"] = m.coins;
  o["detail"] = m.detail;
}

std::string FailureBody(const Error& error) {
  json::object o{{"error", error.Name()}, {"errorCode", static_cast<int>(error.code)}, {"message", error.message}};
  // The key appears only for a positive wait; with 0 the body holds just error, errorCode and
  // message.
  if (error.retryAfterMs > 0) o["retryAfterMs"] = error.retryAfterMs;
  return ToText(o);
}

}  // namespace ludo::protocol::webapi
