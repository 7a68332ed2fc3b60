// Chat frames, both ways, with the same round trip as the realtime ones.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/ChatMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace chat = ludo::protocol::chat;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto r = chat::DecodeRequest(text)) {
    if (!chat::DecodeRequest(chat::Encode(*r))) std::abort();
  }
  if (auto m = chat::DecodeServerMessage(text)) {
    if (!chat::DecodeServerMessage(chat::Encode(*m))) std::abort();
  }
  return 0;
}
