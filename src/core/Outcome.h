#pragma once
#include <optional>
#include <utility>

#include "core/Refusal.h"

namespace core {

/// What an action of the rules gives back: its result, or the refusal that left the match as it was.
template <typename T>
class Outcome {
 public:
  Outcome(T value) : result(std::move(value)) {}              // NOLINT: implicit on purpose, as a return value
  Outcome(Refusal refused) : refusal_(std::move(refused)) {}  // NOLINT
  /// A default result built in place, for an action that fills it as it goes (no copy on return).
  explicit Outcome(std::in_place_t) : result(std::in_place) {}

  bool ok() const { return result.has_value(); }
  explicit operator bool() const { return ok(); }
  /// The result; only valid when ok().
  const T& value() const { return *result; }
  T& value() { return *result; }
  const T* operator->() const { return &*result; }
  /// The refusal; only meaningful when !ok().
  const Refusal& refusal() const { return refusal_; }

 private:
  std::optional<T> result;
  Refusal refusal_;
};

}  // namespace core
