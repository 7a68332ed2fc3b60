#include "protocol/RealtimeMessages.h"

#include "protocol/Limits.h"
#include "protocol/MessageCodec.h"

namespace ludo::protocol::realtime {

std::optional<ResumeRequest> ReadHandshakeResume(const std::function<std::string(std::string_view)>& header) {
  using Resume = HandshakeResume;
  std::string authorization = header(Resume::kAuthorization);
  if (authorization.rfind(Resume::kBearer, 0) != 0) return std::nullopt;
  ResumeRequest out;
  out.auth.token = authorization.substr(Resume::kBearer.size());
  std::string key = header(Resume::kDeviceKey);
  std::string room = header(Resume::kRejoinRoom);
  out.resumeId = header(Resume::kResume);
  if (out.auth.token.empty() || out.auth.token.size() > kMaxTokenLength || key.size() > kMaxIdLength ||
      room.size() > kMaxRoomNameLength || out.resumeId.size() > Resume::kMaxResumeId)
    return std::nullopt;
  if (!key.empty()) out.auth.deviceKey = std::move(key);
  // A version that is no number of a few digits is one no server speaks.
  if (std::string v = header(Resume::kVersion); !v.empty())
    out.auth.version = v.size() <= 6 && v.find_first_not_of("0123456789") == std::string::npos ? std::stoi(v) : 0;
  out.rejoinRoom = std::move(room);
  return out;
}

// Only the ops of Request are tried, so a server message such as "authOk" gives UnknownOperation
// here. A new request needs its struct in the variant as well as the Read and Write overloads.
Result<Request> DecodeRequest(std::string_view text) { return DecodeText<Request>(text); }
std::string Encode(const Request& request) { return EncodeVariant(request); }
// The client's side of the same path; the match messages take part through their place in
// ServerMessage, with their overloads in MatchMessages.
Result<ServerMessage> DecodeServerMessage(std::string_view text) { return DecodeText<ServerMessage>(text); }
std::string Encode(const ServerMessage& message) { return EncodeVariant(message); }

}  // namespace ludo::protocol::realtime
