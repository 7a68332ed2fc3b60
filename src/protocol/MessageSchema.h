#pragma once
// Every message declares its fields once, beside its struct:
//
//   LUDO_FIELDS(JoinRoom, Field("name", &Self::name, MaxLen{kMaxRoomNameLength}))
//
// names each field's key on the wire, its member and its limits. The one reader (Read) and the
// one writer (Write) below walk that list for every message: texts, integers, flags, lists,
// optionals, nested messages, lists and maps of them, room properties, event contents and enums
// written by name. A field whose wire form is its own names a codec of its own
// (Field<ErrorCodeField>(...)). Fields are written in the order they are declared.
#include <array>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "protocol/ErrorCode.h"
#include "protocol/EventContent.h"
#include "protocol/FrameReader.h"

namespace ludo::protocol {

/// The limits and presence of one field, gathered from the options Field() is given.
struct FieldRules {
  std::size_t maxLength = 0;  ///< texts, and each text of a list
  std::size_t maxCount = 0;   ///< entries of a list
  std::int64_t min = 0;       ///< integers
  std::int64_t max = 0;
  bool required = true;
  bool omitEmpty = false;  ///< not written at all while the member is at its empty value
  bool hasFallback = false;
  std::int64_t fallback = 0;                  ///< an absent integer or flag takes this, not the member's default
  std::string_view unknownName;               ///< an enum's text that is no name: this error; empty: keep the default
  bool (*valid)(std::string_view) = nullptr;  ///< a text's own check after its limits
  ErrorCode invalidCode = ErrorCode::InvalidRequest;
  std::string_view invalidMessage;
};

/// The longest text (bytes).
struct MaxLen {
  std::size_t value;
};
/// The most entries of a list.
struct MaxCount {
  std::size_t value;
};
/// The integers allowed, both ends included.
struct Range {
  std::int64_t min;
  std::int64_t max;
};
/// The field may be absent (or null): the member keeps its default.
struct OptionalField {};
inline constexpr OptionalField kOptional{};
/// The field is left out of the text while the member is empty (""/0/no entries).
struct OmitEmptyField {};
inline constexpr OmitEmptyField kOmitEmpty{};
/// The value an absent field stands for, where it is not the member's default.
struct Fallback {
  std::int64_t value;
};
/// The error for an enum's text that names no value.
struct UnknownName {
  std::string_view message;
};
/// A check of a text beyond its length: valid(text) or the error code and message.
struct Check {
  bool (*valid)(std::string_view);
  ErrorCode code;
  std::string_view message;
};

constexpr void Apply(FieldRules& r, MaxLen o) { r.maxLength = o.value; }
constexpr void Apply(FieldRules& r, MaxCount o) { r.maxCount = o.value; }
constexpr void Apply(FieldRules& r, Range o) { r.min = o.min, r.max = o.max; }
constexpr void Apply(FieldRules& r, OptionalField) { r.required = false; }
constexpr void Apply(FieldRules& r, OmitEmptyField) { r.omitEmpty = true; }
constexpr void Apply(FieldRules& r, Fallback o) { r.hasFallback = true, r.fallback = o.value; }
constexpr void Apply(FieldRules& r, UnknownName o) { r.unknownName = o.message; }
constexpr void Apply(FieldRules& r, Check o) {
  r.valid = o.valid, r.invalidCode = o.code, r.invalidMessage = o.message;
}

/// The codec a field's member type chooses.
struct ByType {};

/// One declared field: its key on the wire, its member, its rules and its codec.
template <class T, class M, class Codec>
struct FieldDef {
  std::string_view key;
  M T::*member;
  FieldRules rules;
};

/// Declares a field. Codec names a codec of its own (static Read and Write taking the reader or
/// object, the key, the rules and the member) for a field whose wire form the types do not give.
template <class Codec = ByType, class T, class M, class... Options>
constexpr FieldDef<T, M, Codec> Field(std::string_view key, M T::*member, Options... options) {
  FieldRules rules;
  (Apply(rules, options), ...);
  return {key, member, rules};
}

/// The key of a field whose codec writes its own keys into the message (an event's content).
inline constexpr std::string_view kInline = "";

/// Declares the fields of message T, in their order on the wire; inside, Self is T.
#define LUDO_FIELDS(T, ...)                        \
  constexpr auto Describe(std::type_identity<T>) { \
    using Self [[maybe_unused]] = T;               \
    return std::tuple{__VA_ARGS__};                \
  }

/// A message with a field list.
template <class T>
concept Described = requires {
  Describe(std::type_identity<T>{});
};

/// An enum written by name: EnumNames(std::type_identity<E>) gives the names by value (0, 1, ...).
template <class E>
concept Named = std::is_enum_v<E> && requires {
  EnumNames(std::type_identity<E>{});
};

/// The error code as its number ("code") and its name ("error"); read from the number.
struct ErrorCodeField {
  static void Read(ObjectReader& r, std::string_view key, const FieldRules& rules, ErrorCode& v) {
    v = static_cast<ErrorCode>(r.Int(key, rules.min, rules.max, rules.required));
  }
  static void Write(boost::json::object& o, std::string_view key, const FieldRules&, const ErrorCode& v) {
    o[key] = static_cast<int>(v);
    o["error"] = ErrorName(v);
  }
};

/// The fields of a service's error answer, alike on every service: the code (with its name), the
/// message, the operation it answers ("for") and, with RateLimited, when a retry can succeed.
template <class T>
constexpr auto ErrorAnswerFields() {
  return std::tuple{Field<ErrorCodeField>("code", &T::code, Range{0, 1000}),
                    Field("message", &T::message, MaxLen{1024}, kOptional), Field("for", &T::op, MaxLen{64}, kOptional),
                    Field("retryAfterMs", &T::retryAfterMs, Range{0, INT64_MAX}, kOptional, kOmitEmpty)};
}

template <class T>
struct IsOptional : std::false_type {};
template <class X>
struct IsOptional<std::optional<X>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class X>
struct IsVector<std::vector<X>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class X>
struct IsMap<std::map<std::string, X>> : std::true_type {};

template <Described T>
void Read(ObjectReader& reader, T& message);
template <Described T>
void Write(boost::json::object& out, const T& message);

namespace schema {

/// Reads a nested message from its object, the first problem becoming the outer reader's.
template <Described S>
void ReadNested(ObjectReader& outer, const boost::json::object& object, S& v) {
  ObjectReader child(object);
  Read(child, v);
  if (!child.ok()) outer.Fail(child.error().code, child.error().message);
}

template <Described S>
boost::json::object WriteNested(const S& v) {
  boost::json::object o;
  Write(o, v);
  return o;
}

/// Reads a field known to be present.
template <class M>
void ReadPresent(ObjectReader& r, std::string_view key, const FieldRules& rules, M& v) {
  if constexpr (std::is_same_v<M, std::string>) {
    v = r.String(key, rules.maxLength);
  } else if constexpr (std::is_same_v<M, bool>) {
    v = r.Bool(key);
  } else if constexpr (Named<M>) {
    std::string text = r.String(key, rules.maxLength);
    if (!r.ok() || (text.empty() && !rules.required)) return;
    const auto names = EnumNames(std::type_identity<M>{});
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == text) {
        v = static_cast<M>(i);
        return;
      }
    }
    if (!rules.unknownName.empty()) r.Fail(ErrorCode::MalformedMessage, std::string(rules.unknownName));
  } else if constexpr (std::is_integral_v<M>) {
    v = static_cast<M>(r.Int(key, rules.min, rules.max));
  } else if constexpr (std::is_same_v<M, Properties>) {
    if (const boost::json::object* o = r.Object(key)) v = ReadProperties(r, *o);
  } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
    v = r.StringList(key, rules.maxLength, rules.maxCount);
  } else if constexpr (IsVector<M>::value) {
    for (const boost::json::object* o : r.ObjectList(key, rules.maxCount)) {
      typename M::value_type entry;
      ReadNested(r, *o, entry);
      if (!r.ok()) return;
      v.push_back(std::move(entry));
    }
  } else if constexpr (IsMap<M>::value) {
    const boost::json::object* o = r.Object(key);
    if (o == nullptr) return;
    for (const auto& kv : *o) {
      if (!kv.value().is_object()) {
        r.Fail(ErrorCode::MalformedMessage, "field \"" + std::string(key) + "\" holds a bad entry");
        return;
      }
      typename M::mapped_type entry;
      ReadNested(r, kv.value().as_object(), entry);
      if (!r.ok()) return;
      v[std::string(kv.key())] = std::move(entry);
    }
  } else {
    static_assert(Described<M>, "a field of this type needs a codec of its own");
    if (const boost::json::object* o = r.Object(key)) ReadNested(r, *o, v);
  }
}

template <class M>
void ReadValue(ObjectReader& r, std::string_view key, const FieldRules& rules, M& v) {
  if constexpr (std::is_same_v<M, EventContent>) {
    v = ReadContent(r);
  } else if constexpr (IsOptional<M>::value) {
    if (!r.Present(key, false)) return;
    typename M::value_type value{};
    ReadPresent(r, key, rules, value);
    if (r.ok()) v = std::move(value);
  } else {
    if (!r.Present(key, rules.required)) {
      if constexpr (std::is_arithmetic_v<M>) {
        if (rules.hasFallback) v = static_cast<M>(rules.fallback);
      }
      return;
    }
    ReadPresent(r, key, rules, v);
  }
}

template <class M>
void WriteValue(boost::json::object& o, std::string_view key, const M& v) {
  if constexpr (std::is_same_v<M, EventContent>) {
    WriteContent(o, v);
  } else if constexpr (IsOptional<M>::value) {
    if (v) WriteValue(o, key, *v);
  } else if constexpr (std::is_same_v<M, std::string> || std::is_same_v<M, bool> || std::is_integral_v<M>) {
    o[key] = v;
  } else if constexpr (Named<M>) {
    // A value no name is written as the first name rather than read past the list.
    const auto names = EnumNames(std::type_identity<M>{});
    const auto index = static_cast<std::size_t>(v);
    o[key] = index < names.size() ? names[index] : names[0];
  } else if constexpr (std::is_same_v<M, Properties>) {
    o[key] = PropertiesToJson(v);
  } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
    boost::json::array a;
    for (const auto& s : v) a.emplace_back(s);
    o[key] = std::move(a);
  } else if constexpr (IsVector<M>::value) {
    boost::json::array a;
    for (const auto& e : v) a.emplace_back(WriteNested(e));
    o[key] = std::move(a);
  } else if constexpr (IsMap<M>::value) {
    boost::json::object m;
    for (const auto& [k, e] : v) m[k] = WriteNested(e);
    o[key] = std::move(m);
  } else {
    o[key] = WriteNested(v);
  }
}

/// Whether a member is at its empty value: no text, no entries, zero.
template <class M>
bool IsEmpty(const M& v) {
  if constexpr (requires { v.empty(); })
    return v.empty();
  else if constexpr (std::is_arithmetic_v<M>)
    return v == M{};
  else
    return false;
}

template <class T, class M, class Codec>
void ReadField(ObjectReader& r, const FieldDef<T, M, Codec>& field, T& message) {
  M& v = message.*field.member;
  if constexpr (std::is_same_v<Codec, ByType>)
    ReadValue(r, field.key, field.rules, v);
  else
    Codec::Read(r, field.key, field.rules, v);
  if constexpr (std::is_convertible_v<const M&, std::string_view>) {
    if (field.rules.valid != nullptr && r.ok() && !field.rules.valid(v))
      r.Fail(field.rules.invalidCode, std::string(field.rules.invalidMessage));
  }
}

template <class T, class M, class Codec>
void WriteField(boost::json::object& o, const FieldDef<T, M, Codec>& field, const T& message) {
  const M& v = message.*field.member;
  if (field.rules.omitEmpty && IsEmpty(v)) return;
  if constexpr (std::is_same_v<Codec, ByType>)
    WriteValue(o, field.key, v);
  else
    Codec::Write(o, field.key, field.rules, v);
}

}  // namespace schema

/// Reads every declared field of a message; the first problem stays in the reader.
template <Described T>
void Read(ObjectReader& reader, T& message) {
  std::apply([&](const auto&... field) { ((reader.ok() ? schema::ReadField(reader, field, message) : void()), ...); },
             Describe(std::type_identity<T>{}));
}

/// Writes every declared field of a message, in the declared order.
template <Described T>
void Write(boost::json::object& out, const T& message) {
  std::apply([&](const auto&... field) { (schema::WriteField(out, field, message), ...); },
             Describe(std::type_identity<T>{}));
}

}  // namespace ludo::protocol
