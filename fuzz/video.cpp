// The rewarded video's request and answer bodies: whatever decodes must encode and decode again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/VideoRewardMessages.h"

namespace video = ludo::protocol::video;
namespace protocol = ludo::protocol;

template <class T>
void Decode(std::string_view text) {
  auto object = protocol::ParseJsonObject(text);
  if (!object) return;
  T message;
  protocol::ObjectReader reader(*object);
  video::Read(reader, message);
  if (!reader.ok()) return;
  boost::json::object again;
  video::Write(again, message);
  T back;
  protocol::ObjectReader second(again);
  video::Read(second, back);
  if (!second.ok()) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Decode<video::Confirmation>(text);
  Decode<video::ClaimResult>(text);
  return 0;
}
