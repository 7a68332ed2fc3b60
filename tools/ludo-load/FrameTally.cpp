#include "tools/ludo-load/FrameTally.h"

#include <utility>

namespace ludo::load {

namespace rt = protocol::realtime;

namespace {

template <std::size_t... I>
std::string_view NameOf(std::size_t kind, std::index_sequence<I...>) {
  std::string_view name;
  ((kind == I ? (name = std::variant_alternative_t<I, rt::ServerMessage>::kOp, 0) : 0), ...);
  return name;
}

}  // namespace

std::string_view FrameTally::Name(std::size_t kind) { return NameOf(kind, std::make_index_sequence<kKinds>{}); }

std::optional<rt::ServerMessage> FrameTally::Decode(std::string_view text) {
  auto decoded = rt::DecodeServerMessage(text);
  if (!decoded) {
    ++(decoded.error().code == protocol::ErrorCode::UnknownOperation ? unknown_ : malformed_);
    return std::nullopt;
  }
  ++counts_[decoded->index()];
  return std::move(*decoded);
}

void FrameTally::Add(const FrameTally& other) {
  for (std::size_t k = 0; k < kKinds; ++k) counts_[k] += other.counts_[k];
  unknown_ += other.unknown_;
  malformed_ += other.malformed_;
}

long FrameTally::total() const {
  long sum = unknown_ + malformed_;
  for (long c : counts_) sum += c;
  return sum;
}

std::string FrameTally::Json() const {
  std::string out = "{";
  for (std::size_t k = 0; k < kKinds; ++k) {
    if (counts_[k] == 0) continue;
    if (out.size() > 1) out += ",";
    out += "\"" + std::string(Name(k)) + "\":" + std::to_string(counts_[k]);
  }
  return out + "}";
}

}  // namespace ludo::load
