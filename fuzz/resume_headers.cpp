// The opening handshake's headers of a connection that comes back to its seat: the input is a
// block of "name: value" lines. Any headers give a request within the frames' limits or none.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "protocol/Limits.h"
#include "protocol/RealtimeMessages.h"

namespace rt = ludo::protocol::realtime;
namespace protocol = ludo::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::map<std::string, std::string, std::less<>> headers;
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(lines, line);) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::size_t value = line.find_first_not_of(' ', colon + 1);
    headers[line.substr(0, colon)] = value == std::string::npos ? std::string() : line.substr(value);
  }
  auto resume = rt::ReadHandshakeResume([&](std::string_view name) {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  });
  if (!resume) return 0;
  if (resume->auth.token.empty() || resume->auth.token.size() > protocol::kMaxTokenLength) std::abort();
  if (resume->auth.deviceKey && resume->auth.deviceKey->size() > protocol::kMaxIdLength) std::abort();
  if (resume->rejoinRoom.size() > protocol::kMaxRoomNameLength) std::abort();
  if (resume->resumeId.size() > rt::HandshakeResume::kMaxResumeId) std::abort();
  return 0;
}
