#pragma once
// Every frame a load client hears, decoded with the protocol's own codec and counted by kind; a
// frame of an unknown kind, or one that does not decode, is counted as such and never guessed at.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/RealtimeMessages.h"

namespace ludo::load {

class FrameTally {
 public:
  static constexpr std::size_t kKinds = std::variant_size_v<protocol::realtime::ServerMessage>;

  /// The frame decoded, or nothing (and counted as unknown or malformed).
  std::optional<protocol::realtime::ServerMessage> Decode(std::string_view text);
  void Add(const FrameTally& other);

  long Count(std::size_t kind) const { return counts_[kind]; }
  long unknown() const { return unknown_; }
  long malformed() const { return malformed_; }
  long total() const;
  /// A JSON object of the counts by the kind's wire name, the kinds never heard left out.
  std::string Json() const;
  /// The wire name of a kind.
  static std::string_view Name(std::size_t kind);

 private:
  std::array<long, kKinds> counts_{};
  long unknown_ = 0;
  long malformed_ = 0;
};

}  // namespace ludo::load
