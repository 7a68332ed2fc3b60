/*
 * Converts event contents and room properties between their C++ values and JSON. The two writers
 * cannot report a failure; the two readers record theirs in the ObjectReader they are given and
 * still return a value. A caller must therefore check reader.ok() before it uses a result, since a
 * failed read gives a default, half-filled or empty one.
 */
#include "protocol/EventContent.h"

#include "protocol/Limits.h"

namespace ludo::protocol {

namespace json = boost::json;

void WriteContent(json::object& out, const EventContent& content) {
  switch (content.type) {
    case ContentType::None:
      out["ct"] = "none";
      break;
    case ContentType::Int:
      out["ct"] = "int";
      out["v"] = content.intValue;
      break;
    case ContentType::Text:
      out["ct"] = "text";
      out["v"] = content.text;
      break;
  }
}

EventContent ReadContent(ObjectReader& reader) {
  // The cap of 8 bytes decides which error a bad name gets: "integer" (7) reaches the last branch
  // as MalformedMessage, "undefined" (9) already fails here as LimitExceeded.
  std::string ct = reader.String("ct", 8);
  EventContent c;
  if (!reader.ok()) return c;
  if (ct == "none") {
    c.type = ContentType::None;
  } else if (ct == "int") {
    c.type = ContentType::Int;
    // The bounds given to Int make the narrowing cast lossless. If "v" is missing or out of range,
    // intValue is 0 while type already says Int, so only reader.ok() tells the failure from a real
    // 0.
    c.intValue = static_cast<std::int32_t>(reader.Int("v", INT32_MIN, INT32_MAX));
  } else if (ct == "text") {
    c.type = ContentType::Text;
    c.text = reader.String("v", kMaxEventTextLength);
  } else {
    reader.Fail(ErrorCode::MalformedMessage, "content type must be none, int or text");
  }
  return c;
}

json::object PropertiesToJson(const Properties& props) {
  json::object o;
  for (const auto& [k, v] : props) {
    if (std::holds_alternative<std::int32_t>(v))
      o[k] = std::get<std::int32_t>(v);
    else
      o[k] = std::get<std::string>(v);
  }
  return o;
}

// The fields come from `object`, not from the object the reader wraps; the reader only collects
// the error. Limits are counted in bytes, and one bad property discards those already read.
Properties ReadProperties(ObjectReader& reader, const json::object& object) {
  Properties props;
  if (object.size() > kMaxRoomProperties) {
    reader.Fail(ErrorCode::LimitExceeded, "too many room properties");
    return props;
  }
  for (const auto& kv : object) {
    // An empty key is refused with the same code and message as one over the limit.
    if (kv.key().empty() || kv.key().size() > kMaxPropertyKeyLength) {
      reader.Fail(ErrorCode::LimitExceeded, "room property key too long");
      return {};
    }
    std::string key(kv.key());
    const json::value& v = kv.value();
    if (v.is_string()) {
      if (v.as_string().size() > kMaxPropertyTextLength) {
        reader.Fail(ErrorCode::LimitExceeded, "room property \"" + key + "\" too long");
        return {};
      }
      props[key] = std::string(v.as_string());
    } else if (v.is_int64() && v.as_int64() >= INT32_MIN && v.as_int64() <= INT32_MAX) {
      // Only integers are taken: 3.0 is stored as a double and falls to the last branch, as do
      // true, null and 2147483648.
      props[key] = static_cast<std::int32_t>(v.as_int64());
    } else if (v.is_uint64() && v.as_uint64() <= INT32_MAX) {
      // Boost.JSON keeps signed and unsigned integers as different kinds, so a small number held
      // as unsigned needs its own test.
      props[key] = static_cast<std::int32_t>(v.as_uint64());
    } else {
      reader.Fail(ErrorCode::MalformedMessage, "room property \"" + key + "\" must be a text or 32-bit integer");
      return {};
    }
  }
  return props;
}

}  // namespace ludo::protocol
