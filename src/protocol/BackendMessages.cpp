#include "protocol/BackendMessages.h"

#include "protocol/Limits.h"

namespace ludo::protocol::backend {

namespace json = boost::json;

void UserDataWrite::Read(ObjectReader& r, std::string_view key, const FieldRules& rules,
                         std::map<std::string, std::string>& data) {
  const json::object* d = r.Object(key, rules.required);
  if (d == nullptr) return;
  if (d->size() > kMaxUserDataKeysPerWrite) {
    r.Fail(ErrorCode::LimitExceeded, "too many keys in one write");
    return;
  }
  for (const auto& kv : *d) {
    if (!kv.value().is_string()) {
      r.Fail(ErrorCode::MalformedMessage, "user-data values are texts");
      return;
    }
    if (kv.key().empty() || kv.key().size() > kMaxUserDataKeyLength ||
        kv.value().as_string().size() > kMaxUserDataValueLength) {
      r.Fail(ErrorCode::LimitExceeded, "a user-data key is empty or a key or value is too long");
      return;
    }
    data[std::string(kv.key())] = std::string(kv.value().as_string());
  }
}

void UserDataWrite::Write(json::object& o, std::string_view key, const FieldRules&,
                          const std::map<std::string, std::string>& data) {
  json::object d;
  for (const auto& [k, v] : data) d[k] = v;
  o[key] = std::move(d);
}

namespace {
constexpr std::string_view kFacebookId = "FacebookId";
}  // namespace

void FacebookInfoField::Read(ObjectReader& r, std::string_view key, const FieldRules& rules, std::string& id) {
  const json::object* info = r.Object(key, rules.required);
  if (info == nullptr) return;
  ObjectReader inner(*info);
  id = inner.String(kFacebookId, rules.maxLength, false);
  if (!inner.ok()) r.Fail(inner.error().code, inner.error().message);
}

void FacebookInfoField::Write(json::object& o, std::string_view key, const FieldRules&, const std::string& id) {
  o[key] = json::object{{kFacebookId, id}};
}

std::string SuccessEnvelope(const json::object& data) {
  return ToText(json::object{{"code", 200}, {"status", "OK"}, {"data", data}});
}

// Carries two numbers: "code" is the HTTP status, while "errorCode" is the protocol's own number,
// from which ReadEnvelope rebuilds the error. A status other than 401 or 404 gets the general text
// "Error".
std::string FailureEnvelope(const Error& error) {
  int status = HttpStatusFor(error.code);
  json::object o{{"code", status},
                 {"status", status == 401   ? "Unauthorized"
                            : status == 404 ? "NotFound"
                                            : "Error"},
                 {"error", error.Name()},
                 {"errorCode", static_cast<int>(error.code)},
                 {"errorMessage", error.message}};
  // Zero means that no wait is known, so the key is then left out.
  if (error.retryAfterMs > 0) o["retryAfterMs"] = error.retryAfterMs;
  return ToText(o);
}

// Tells success from failure by whether "data" is an object; the "code" and "status" members are
// not consulted. Text that does not parse as a JSON object returns the parser's error.
Result<json::object> ReadEnvelope(std::string_view body) {
  auto o = ParseJsonObject(body);
  if (!o) return o.error();
  // The object is copied into the result, because the parsed envelope that owns it ends with this
  // function.
  if (const json::value* d = o->if_contains("data"); d && d->is_object()) return d->as_object();
  ObjectReader r(*o);
  // An answer with neither data nor an errorCode, such as {}, comes back as Internal with no
  // message.
  auto code = static_cast<ErrorCode>(r.Int("errorCode", 0, 1000, false, static_cast<int>(ErrorCode::Internal)));
  std::string msg = r.String("errorMessage", 1024, false);
  return Error{code, msg};
}

}  // namespace ludo::protocol::backend
