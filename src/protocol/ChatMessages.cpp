#include "protocol/ChatMessages.h"

#include "protocol/Limits.h"
#include "protocol/MessageCodec.h"

namespace ludo::protocol::chat {

// The server decodes a Request and encodes a ServerMessage, the client the reverse. A new message
// kind needs its Read and Write here and a place in the variant of its direction.
Result<Request> DecodeRequest(std::string_view text) { return DecodeText<Request>(text); }
std::string Encode(const Request& request) { return EncodeVariant(request); }
Result<ServerMessage> DecodeServerMessage(std::string_view text) { return DecodeText<ServerMessage>(text); }
std::string Encode(const ServerMessage& message) { return EncodeVariant(message); }

}  // namespace ludo::protocol::chat
