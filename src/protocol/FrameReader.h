#pragma once
// Turns a received text into a checked JSON object and reads typed, bounded fields from it.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Result.h"

namespace ludo::protocol {

/// One decoded message: its operation name and the whole object.
struct Frame {
  std::string op;
  boost::json::object body;
};

/// Parses a WebSocket text frame: size limit, JSON syntax, depth limit, object with a string "op".
Result<Frame> ParseFrame(std::string_view text);
/// Parses an HTTP JSON body: size limit, syntax, depth; it must be an object ("{}" for empty).
Result<boost::json::object> ParseJsonObject(std::string_view text);

/// Reads fields of one object; the first problem is remembered and later reads return defaults,
/// so a decoder reads everything and checks ok() once.
class ObjectReader {
 public:
  explicit ObjectReader(const boost::json::object& object) : object_(object) {}

  /// A required (or, with required=false, optional) string of at most maxLength bytes.
  std::string String(std::string_view key, std::size_t maxLength, bool required = true);
  /// An integer within [min, max].
  std::int64_t Int(std::string_view key, std::int64_t min, std::int64_t max, bool required = true,
                   std::int64_t fallback = 0);
  std::optional<std::int64_t> OptionalInt(std::string_view key, std::int64_t min, std::int64_t max);
  bool Bool(std::string_view key, bool required = true, bool fallback = false);
  /// An array of strings, each at most maxLength, at most maxCount entries.
  std::vector<std::string> StringList(std::string_view key, std::size_t maxLength, std::size_t maxCount,
                                      bool required = true);
  /// An array of objects, at most maxCount entries (empty when absent).
  std::vector<const boost::json::object*> ObjectList(std::string_view key, std::size_t maxCount);
  /// A nested object (empty when absent and not required).
  const boost::json::object* Object(std::string_view key, bool required = true);
  bool Has(std::string_view key) const { return object_.contains(key); }
  /// Whether a field is there and not null; a required one that is not is a failure.
  bool Present(std::string_view key, bool required) { return Find(key, required) != nullptr; }

  /// Records a failure found by the caller's own checks.
  void Fail(ErrorCode code, std::string message);
  bool ok() const { return !error_.has_value(); }
  const Error& error() const { return *error_; }

 private:
  const boost::json::value* Find(std::string_view key, bool required);
  const boost::json::object& object_;
  std::optional<Error> error_;
};

/// The text of a JSON value ({"a":1}) in its compact form.
std::string ToText(const boost::json::value& value);

}  // namespace ludo::protocol
