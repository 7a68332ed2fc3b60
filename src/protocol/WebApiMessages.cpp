#include "protocol/WebApiMessages.h"

#include "protocol/Limits.h"

namespace ludo::protocol::webapi {

namespace json = boost::json;

std::string FailureBody(const Error& error) {
  json::object o{{"error", error.Name()}, {"errorCode", static_cast<int>(error.code)}, {"message", error.message}};
  // The key appears only for a positive wait; with 0 the body holds just error, errorCode and
  // message.
  if (error.retryAfterMs > 0) o["retryAfterMs"] = error.retryAfterMs;
  return ToText(o);
}

}  // namespace ludo::protocol::webapi
