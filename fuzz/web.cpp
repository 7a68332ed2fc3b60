// Every body of the game's web backend.
#include <cstdint>
#include <string_view>

#include "protocol/WebApiMessages.h"

namespace web = ludo::protocol::webapi;

// Runs the encoder on whatever decoded and reads its output back, without comparing the two
// messages.
template <class T>
void Decode(std::string_view text) {
  if (auto m = web::DecodeBody<T>(text)) (void)web::DecodeBody<T>(web::EncodeBody(*m));
}

// The view borrows the fuzzer's buffer, which has no closing zero and is valid during this call
// only.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Decode<web::RegisterData>(text);
  Decode<web::LoginData>(text);
  Decode<web::TokenAnswer>(text);
  Decode<web::ReedeemData>(text);
  Decode<web::RedemptionAnswer>(text);
  return 0;
}
