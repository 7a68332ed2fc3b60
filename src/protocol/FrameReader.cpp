#include "protocol/FrameReader.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "protocol/Limits.h"

namespace ludo::protocol {

namespace json = boost::json;

Result<json::object> ParseJsonObject(std::string_view text) {
  // The size is tested before parsing, so an oversized text costs no parsing work. A text of
  // exactly kMaxFrameBytes passes.
  if (text.size() > kMaxFrameBytes) return MakeError(ErrorCode::MessageTooLarge, "message over the frame limit");
  // An empty text would fail in the parser too; testing it here gives a more exact message.
  if (text.empty()) return MakeError(ErrorCode::MalformedMessage, "empty message: a JSON object is required");
  json::parse_options options;
  // Nesting beyond this depth makes the parser set ec, so it is reported as invalid JSON.
  options.max_depth = kMaxJsonDepth;
  boost::system::error_code ec;
  // This overload reports syntax errors through ec instead of throwing.
  json::value value = json::parse(json::string_view(text.data(), text.size()), ec, {}, options);
  if (ec) return MakeError(ErrorCode::MalformedMessage, "not valid JSON");
  if (!value.is_object()) return MakeError(ErrorCode::MalformedMessage, "message is not a JSON object");
  // as_object() returns a reference, so without the move the whole tree would be copied.
  return std::move(value.as_object());
}

Result<Frame> ParseFrame(std::string_view text) {
  auto object = ParseJsonObject(text);
  if (!object) return object.error();
  const json::value* op = object->if_contains("op");
  // An "op" over 32 bytes counts as malformed, not as an unknown operation.
  if (op == nullptr || !op->is_string() || op->as_string().size() > 32)
    return MakeError(ErrorCode::MalformedMessage, "message has no \"op\" text");
  Frame frame;
  // op points into *object, so its text is copied before the object is moved into the frame. The
  // body keeps its "op" field as well.
  frame.op = std::string(op->as_string());
  frame.body = std::move(*object);
  return frame;
}

// A JSON null counts as absent, so a required field sent as null is reported as missing. Null is
// also returned after an earlier error, which makes the typed readers fall back to their defaults.
const json::value* ObjectReader::Find(std::string_view key, bool required) {
  if (error_) return nullptr;
  const json::value* v = object_.if_contains(key);
  if (v == nullptr || v->is_null()) {
    if (required) Fail(ErrorCode::MalformedMessage, "missing field \"" + std::string(key) + "\"");
    return nullptr;
  }
  return v;
}

void ObjectReader::Fail(ErrorCode code, std::string message) {
  // The first error wins; later ones are often only its consequences.
  if (!error_) error_ = Error{code, std::move(message)};
}

std::string ObjectReader::String(std::string_view key, std::size_t maxLength, bool required) {
  const json::value* v = Find(key, required);
  if (v == nullptr) return {};
  if (!v->is_string()) {
    Fail(ErrorCode::MalformedMessage, "field \"" + std::string(key) + "\" must be a text");
    return {};
  }
  const json::string& s = v->as_string();
  // The size is in UTF-8 bytes, so "é" counts as 2 towards maxLength.
  if (s.size() > maxLength) {
    Fail(ErrorCode::LimitExceeded, "field \"" + std::string(key) + "\" is longer than " + std::to_string(maxLength));
    return {};
  }
  return std::string(s);
}

std::int64_t ObjectReader::Int(std::string_view key, std::int64_t min, std::int64_t max, bool required,
                               std::int64_t fallback) {
  const json::value* v = Find(key, required);
  // The fallback is returned as given, without a check against min and max.
  if (v == nullptr) return fallback;
  std::int64_t n = 0;
  if (v->is_int64()) {
    // Above INT64_MAX a number is held as unsigned and is refused below as not an integer, rather
    // than as out of range. A value such as 1.0 is a double and is refused too.
    n = v->as_int64();
  } else if (v->is_uint64() && v->as_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
    n = static_cast<std::int64_t>(v->as_uint64());
  } else {
    Fail(ErrorCode::MalformedMessage, "field \"" + std::string(key) + "\" must be an integer");
    return fallback;
  }
  if (n < min || n > max) {
    Fail(ErrorCode::LimitExceeded, "field \"" + std::string(key) + "\" is out of range");
    return fallback;
  }
  return n;
}

std::optional<std::int64_t> ObjectReader::OptionalInt(std::string_view key, std::int64_t min, std::int64_t max) {
  if (!Has(key) || object_.at(key).is_null()) return std::nullopt;
  std::int64_t n = Int(key, min, max, true);
  // After a failed read n is only the fallback 0, which must not pass for a value that was sent.
  if (!ok()) return std::nullopt;
  return n;
}

bool ObjectReader::Bool(std::string_view key, bool required, bool fallback) {
  const json::value* v = Find(key, required);
  if (v == nullptr) return fallback;
  // No conversion takes place: 0, 1 and "true" are refused.
  if (!v->is_bool()) {
    Fail(ErrorCode::MalformedMessage, "field \"" + std::string(key) + "\" must be true or false");
    return fallback;
  }
  return v->as_bool();
}

std::vector<std::string> ObjectReader::StringList(std::string_view key, std::size_t maxLength, std::size_t maxCount,
                                                  bool required) {
  std::vector<std::string> out;
  const json::value* v = Find(key, required);
  if (v == nullptr) return out;
  if (!v->is_array()) {
    Fail(ErrorCode::MalformedMessage, "field \"" + std::string(key) + "\" must be a list");
    return out;
  }
  const json::array& a = v->as_array();
  if (a.size() > maxCount) {
    Fail(ErrorCode::LimitExceeded, "field \"" + std::string(key) + "\" has too many entries");
    return out;
  }
  for (const json::value& e : a) {
    // An entry that is too long gives MalformedMessage here, whereas String gives LimitExceeded.
    // One bad entry discards the whole list.
    if (!e.is_string() || e.as_string().size() > maxLength) {
      Fail(ErrorCode::MalformedMessage, "field \"" + std::string(key) + "\" holds a bad entry");
      return {};
    }
    out.emplace_back(e.as_string());
  }
  return out;
}

// The pointers lead into the object being read and are valid only while it lives unchanged. An
// empty result can mean absent, an empty list or a failure; ok() rules out the last.
std::vector<const json::object*> ObjectReader::ObjectList(std::string_view key, std::size_t maxCount) {
  std::vector<const json::object*> out;
  const json::value* v = Find(key, false);
  if (v == nullptr) return out;
  if (!v->is_array() || v->as_array().size() > maxCount) {
    Fail(ErrorCode::MalformedMessage, "field \"" + std::string(key) + "\" must be a list of objects");
    return out;
  }
  for (const json::value& e : v->as_array()) {
    if (!e.is_object()) {
      Fail(ErrorCode::MalformedMessage, "field \"" + std::string(key) + "\" holds a bad entry");
      return {};
    }
    out.push_back(&e.as_object());
  }
  return out;
}

// Borrowed from the object being read, not owned by the caller. Null means absent when not
// required, or a failure.
const json::object* ObjectReader::Object(std::string_view key, bool required) {
  const json::value* v = Find(key, required);
  if (v == nullptr) return nullptr;
  if (!v->is_object()) {
    Fail(ErrorCode::MalformedMessage, "field \"" + std::string(key) + "\" must be an object");
    return nullptr;
  }
  return &v->as_object();
}

std::string ToText(const json::value& value) { return json::serialize(value); }

}  // namespace ludo::protocol
