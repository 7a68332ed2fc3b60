// Feeds arbitrary bytes to every decoder: none may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/BackendMessages.h"
#include "protocol/ChatMessages.h"
#include "protocol/RealtimeMessages.h"
#include "protocol/WebApiMessages.h"

// Views the fuzzer's bytes as text and runs each decoder on that same view, so one input exercises
// every protocol. Results are dropped; only a crash, a hang or a sanitizer report counts as a
// failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace p = ludo::protocol;
  // What decodes is encoded again, so the encoder also meets the odd values a decoder lets
  // through.
  if (auto r = p::realtime::DecodeRequest(text); r) (void)p::realtime::Encode(*r);
  if (auto r = p::realtime::DecodeServerMessage(text); r) (void)p::realtime::Encode(*r);
  if (auto r = p::chat::DecodeRequest(text); r) (void)p::chat::Encode(*r);
  (void)p::chat::DecodeServerMessage(text);
  (void)p::backend::DecodeBody<p::backend::UpdateUserDataRequest>(text);
  (void)p::backend::DecodeBody<p::backend::UserDataResult>(text);
  (void)p::backend::DecodeBody<p::backend::FriendsListResult>(text);
  (void)p::webapi::DecodeBody<p::webapi::ReedeemData>(text);
  (void)p::backend::ReadEnvelope(text);
  // libFuzzer expects 0 from an ordinary run.
  return 0;
}
