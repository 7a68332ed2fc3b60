#pragma once
// A value or an Error: how every decoder and service call reports an expected failure.
#include <utility>
#include <variant>

#include "protocol/ErrorCode.h"

namespace ludo::protocol {

/// Holds either a T or an Error; decoders and stores return it instead of throwing.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

/// The result of an operation that returns nothing on success.
struct Done {};

inline Error MakeError(ErrorCode code, std::string message) { return Error{code, std::move(message)}; }

}  // namespace ludo::protocol
