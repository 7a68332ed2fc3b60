#pragma once
// Room events and room properties: the three content types an event carries and the two value
// types a property holds.
#include <boost/json/object.hpp>
#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "protocol/FrameReader.h"
#include "protocol/events/MatchEvents.h"

namespace ludo::protocol {

/// The content type names on the wire ("ct").
enum class ContentType : int { None = 0, Int = 1, Text = 2 };

/// An event content: nothing, a 32-bit signed integer, or a text of at most kMaxEventTextLength.
struct EventContent {
  ContentType type = ContentType::None;
  std::int32_t intValue = 0;
  std::string text;

  static EventContent None() { return {}; }
  static EventContent Int(std::int32_t v) { return {ContentType::Int, v, {}}; }
  static EventContent Text(std::string t) { return {ContentType::Text, 0, std::move(t)}; }
  bool operator==(const EventContent&) const = default;
};

/// The content as a match event's parse takes it (protocol/events/MatchEvents.h).
inline MatchEventContent ToMatchContent(const EventContent& c) {
  switch (c.type) {
    case ContentType::Int:
      return c.intValue;
    case ContentType::Text:
      return c.text;
    default:
      return std::monostate{};
  }
}

/// Writes "ct" and, unless none, "v" into an object.
void WriteContent(boost::json::object& out, const EventContent& content);
/// Reads "ct" and "v" from an object.
EventContent ReadContent(ObjectReader& reader);

/// A room property value: a 32-bit integer ("pc", "fp") or a text ("m", "bt").
using PropertyValue = std::variant<std::int32_t, std::string>;
/// Room custom properties, keyed by name.
using Properties = std::map<std::string, PropertyValue>;

boost::json::object PropertiesToJson(const Properties& props);
/// Reads a property object, enforcing the key, value and count limits.
Properties ReadProperties(ObjectReader& reader, const boost::json::object& object);

}  // namespace ludo::protocol
