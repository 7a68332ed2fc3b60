/*
 * Converts the chat service's messages between their structs and JSON objects, one Read and one
 * Write for each kind. The four functions at the end join these to the shared variant codec, with
 * one variant for each direction. No Write here puts in the operation name, which each struct
 * holds as kOp. The name "privateMessage" is used in both directions with different fields, so a
 * text must be decoded with the variant of the side that sent it.
 */
#include "protocol/ChatMessages.h"

#include "protocol/Limits.h"
#include "protocol/MessageCodec.h"

namespace ludo::protocol::chat {

namespace json = boost::json;

namespace {
// Keeps order and duplicates. An empty list becomes [], so the key is still present for a Read
// that requires it.
json::array ToArray(const std::vector<std::string>& v) {
  json::array a;
  for (const auto& s : v) a.emplace_back(s);
  return a;
}
}  // namespace

// The key "Token" has a capital while the others start in lower case; JSON keys are
// case-sensitive, so the spelling must stay as it is on both sides.
void Read(ObjectReader& r, Auth& m) {
  m.token = r.String("Token", kMaxTokenLength);
  m.username = r.OptionalString("username", kMaxIdLength);
  m.userId = r.OptionalString("userId", kMaxIdLength);
  m.appVersion = r.String("appVersion", 16, false);
}
void Write(json::object& o, const Auth& m) {
  o["Token"] = m.token;
  // Absent and empty are different for an optional field: an unset name is left out, a set but
  // empty one is sent.
  if (m.username) o["username"] = *m.username;
  if (m.userId) o["userId"] = *m.userId;
  o["appVersion"] = m.appVersion;
}
void Read(ObjectReader& r, Subscribe& m) {
  // The first limit bounds each name's length, the second the number of names in one request.
  m.channels = r.StringList("channels", kMaxChannelNameLength, kMaxChannelsPerUser);
}
void Write(json::object& o, const Subscribe& m) { o["channels"] = ToArray(m.channels); }
void Read(ObjectReader& r, Unsubscribe& m) {
  m.channels = r.StringList("channels", kMaxChannelNameLength, kMaxChannelsPerUser);
}
void Write(json::object& o, const Unsubscribe& m) { o["channels"] = ToArray(m.channels); }
void Read(ObjectReader& r, Publish& m) {
  m.channel = r.String("channel", kMaxChannelNameLength);
  m.message = r.String("message", kMaxChatMessageLength);
}
void Write(json::object& o, const Publish& m) {
  o["channel"] = m.channel;
  o["message"] = m.message;
}
void Read(ObjectReader& r, SetStatus& m) {
  // The range matches Status, from Offline = 0 to Playing = 6. A new status needs this bound and
  // the one in StatusUpdate raised together.
  m.status = static_cast<int>(r.Int("status", 0, 6));
  m.message = r.OptionalString("message", kMaxChatMessageLength);
}
void Write(json::object& o, const SetStatus& m) {
  o["status"] = m.status;
  if (m.message) o["message"] = *m.message;
}
void Read(ObjectReader& r, AddFriends& m) { m.ids = r.StringList("ids", kMaxIdLength, kMaxFriends); }
void Write(json::object& o, const AddFriends& m) { o["ids"] = ToArray(m.ids); }
void Read(ObjectReader& r, RemoveFriends& m) { m.ids = r.StringList("ids", kMaxIdLength, kMaxFriends); }
void Write(json::object& o, const RemoveFriends& m) { o["ids"] = ToArray(m.ids); }
void Read(ObjectReader& r, SendPrivate& m) {
  m.target = r.String("target", kMaxIdLength);
  m.message = r.String("message", kMaxChatMessageLength);
}
void Write(json::object& o, const SendPrivate& m) {
  o["target"] = m.target;
  o["message"] = m.message;
}
// The full 64-bit range is accepted, so this field sets no rule on what the number means; a ping
// without it reads as 0.
void Read(ObjectReader& r, Ping& m) { m.t = r.Int("t", INT64_MIN, INT64_MAX, false, 0); }
void Write(json::object& o, const Ping& m) { o["t"] = m.t; }

void Read(ObjectReader& r, Connected& m) {
  m.userId = r.String("userId", kMaxIdLength);
  // A missing timeout reads as 0, the same as the struct's default.
  m.idleTimeoutMs = r.Int("idleTimeoutMs", 0, INT64_MAX, false, 0);
}
void Write(json::object& o, const Connected& m) {
  o["userId"] = m.userId;
  o["idleTimeoutMs"] = m.idleTimeoutMs;
}
void Read(ObjectReader& r, Subscribed& m) {
  m.channels = r.StringList("channels", kMaxChannelNameLength, kMaxChannelsPerUser);
}
void Write(json::object& o, const Subscribed& m) { o["channels"] = ToArray(m.channels); }
void Read(ObjectReader& r, Unsubscribed& m) {
  m.channels = r.StringList("channels", kMaxChannelNameLength, kMaxChannelsPerUser);
}
void Write(json::object& o, const Unsubscribed& m) { o["channels"] = ToArray(m.channels); }
void Read(ObjectReader& r, ChannelMessage& m) {
  m.channel = r.String("channel", kMaxChannelNameLength);
  m.sender = r.String("sender", kMaxIdLength);
  m.message = r.String("message", kMaxChatMessageLength);
}
void Write(json::object& o, const ChannelMessage& m) {
  o["channel"] = m.channel;
  o["sender"] = m.sender;
  o["message"] = m.message;
}
// Where SetStatus leaves out an unset message, this one sends the flag and the text every time, so
// gotMessage is what tells an empty message from none.
void Read(ObjectReader& r, StatusUpdate& m) {
  m.user = r.String("user", kMaxIdLength);
  m.status = static_cast<int>(r.Int("status", 0, 6));
  m.gotMessage = r.Bool("gotMessage", false, false);
  m.message = r.String("message", kMaxChatMessageLength, false);
}
void Write(json::object& o, const StatusUpdate& m) {
  o["user"] = m.user;
  o["status"] = m.status;
  o["gotMessage"] = m.gotMessage;
  o["message"] = m.message;
}
// Both lists are required, so an answer that rejects nobody still has to carry an empty "rejected"
// list.
void Read(ObjectReader& r, FriendsAdded& m) {
  m.accepted = r.StringList("accepted", kMaxIdLength, kMaxFriends);
  m.rejected = r.StringList("rejected", kMaxIdLength, kMaxFriends);
}
void Write(json::object& o, const FriendsAdded& m) {
  o["accepted"] = ToArray(m.accepted);
  o["rejected"] = ToArray(m.rejected);
}
void Read(ObjectReader& r, PrivateMessage& m) {
  m.sender = r.String("sender", kMaxIdLength);
  m.target = r.String("target", kMaxIdLength);
  m.message = r.String("message", kMaxChatMessageLength);
  // Room for two ids of full length and the colon between them: with ids of one character, "a:b"
  // needs 2 * 1 + 1 = 3.
  m.channelName = r.String("channelName", 2 * kMaxIdLength + 1, false);
}
void Write(json::object& o, const PrivateMessage& m) {
  o["sender"] = m.sender;
  o["target"] = m.target;
  o["message"] = m.message;
  o["channelName"] = m.channelName;
}
void Read(ObjectReader& r, ErrorMessage& m) {
  m.code = static_cast<ErrorCode>(r.Int("code", 0, 1000));
  m.message = r.String("message", 1024, false);
  // The field op travels under the key "for", so a search for the field's name will not find it in
  // the JSON.
  m.op = r.String("for", 64, false);
  m.retryAfterMs = r.Int("retryAfterMs", 0, INT64_MAX, false, 0);
}
void Write(json::object& o, const ErrorMessage& m) {
  o["code"] = static_cast<int>(m.code);
  // The name is sent for the benefit of whoever reads the JSON; Read ignores it and restores the
  // error from the number alone.
  o["error"] = ErrorName(m.code);
  o["message"] = m.message;
  o["for"] = m.op;
  // Sent only when there is a wait to tell; Read turns the missing key back into 0.
  if (m.retryAfterMs > 0) o["retryAfterMs"] = m.retryAfterMs;
}
// Has the same shape and default as Ping, so a number taken from a ping fits here unchanged.
void Read(ObjectReader& r, Pong& m) { m.t = r.Int("t", INT64_MIN, INT64_MAX, false, 0); }
void Write(json::object& o, const Pong& m) { o["t"] = m.t; }
void Read(ObjectReader& r, Disconnected& m) { m.cause = r.String("cause", 64, false); }
void Write(json::object& o, const Disconnected& m) { o["cause"] = m.cause; }

// The server decodes a Request and encodes a ServerMessage, the client the reverse. A new message
// kind needs its Read and Write here and a place in the variant of its direction.
Result<Request> DecodeRequest(std::string_view text) { return DecodeText<Request>(text); }
std::string Encode(const Request& request) { return EncodeVariant(request); }
Result<ServerMessage> DecodeServerMessage(std::string_view text) { return DecodeText<ServerMessage>(text); }
std::string Encode(const ServerMessage& message) { return EncodeVariant(message); }

}  // namespace ludo::protocol::chat
