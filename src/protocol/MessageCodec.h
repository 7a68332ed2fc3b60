#pragma once
// Generic encode and decode of a std::variant of message structs. Each struct names its "op" as
// kOp and declares its fields (protocol/MessageSchema.h), which Read and Write walk.
#include <boost/json/serialize.hpp>
#include <string>
#include <variant>

#include "protocol/FrameReader.h"
#include "protocol/MessageSchema.h"

namespace ludo::protocol {

template <class Variant, std::size_t I = 0>
Result<Variant> DecodeByOp(const Frame& frame) {
  if constexpr (I == std::variant_size_v<Variant>) {
    return MakeError(ErrorCode::UnknownOperation, "unknown operation \"" + frame.op + "\"");
  } else {
    using T = std::variant_alternative_t<I, Variant>;
    if (frame.op == T::kOp) {
      T message;
      ObjectReader reader(frame.body);
      Read(reader, message);
      if (!reader.ok()) return reader.error();
      return Variant{std::move(message)};
    }
    return DecodeByOp<Variant, I + 1>(frame);
  }
}

template <class Variant>
Result<Variant> DecodeText(std::string_view text) {
  auto frame = ParseFrame(text);
  if (!frame) return frame.error();
  return DecodeByOp<Variant>(*frame);
}

template <class T>
std::string EncodeOne(const T& message) {
  boost::json::object o;
  o["op"] = T::kOp;
  Write(o, message);
  return boost::json::serialize(o);
}

template <class Variant>
std::string EncodeVariant(const Variant& v) {
  return std::visit([](const auto& m) { return EncodeOne(m); }, v);
}

/// Decodes an HTTP JSON body (no "op") into T: a typed error on any bad field.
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

/// Encodes T as an HTTP JSON body.
template <class T>
std::string EncodeBody(const T& message) {
  boost::json::object o;
  Write(o, message);
  return boost::json::serialize(o);
}

}  // namespace ludo::protocol
