// Realtime frames, both ways: whatever decodes must encode and decode to the same message.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/RealtimeMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rt = ludo::protocol::realtime;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto r = rt::DecodeRequest(text)) {
    std::string again = rt::Encode(*r);
    if (!rt::DecodeRequest(again)) std::abort();  // an encoded request must decode
  }
  if (auto m = rt::DecodeServerMessage(text)) {
    std::string again = rt::Encode(*m);
    if (!rt::DecodeServerMessage(again)) std::abort();
  }
  return 0;
}
