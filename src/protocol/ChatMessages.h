#pragma once
// The chat and presence service, spoken over a WebSocket at kPath with one JSON object a frame.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/Limits.h"
#include "protocol/MessageSchema.h"
#include "protocol/Result.h"

namespace ludo::protocol::chat {

/// The WebSocket path of the chat service.
inline constexpr std::string_view kPath = "/chat";
/// The public channel the game subscribes to.
inline constexpr std::string_view kInvitationsChannel = "invitationsChannel";

/// User status numbers; the game sets Online and shows Offline and Online.
enum class Status : int {
  Offline = 0,
  Invisible = 1,
  Online = 2,
  Away = 3,
  DoNotDisturb = 4,
  LookingForGroup = 5,
  Playing = 6
};

// ---- client to server ----

/// Custom authentication: "Token" from the backend; "username"/"userId" optional, must be the account id.
struct Auth {
  static constexpr std::string_view kOp = "auth";
  std::string token;
  std::optional<std::string> username;
  std::optional<std::string> userId;
  std::string appVersion;
};
LUDO_FIELDS(Auth, Field("Token", &Self::token, MaxLen{kMaxTokenLength}),
            Field("username", &Self::username, MaxLen{kMaxIdLength}),
            Field("userId", &Self::userId, MaxLen{kMaxIdLength}),
            Field("appVersion", &Self::appVersion, MaxLen{16}, kOptional))
struct Subscribe {
  static constexpr std::string_view kOp = "subscribe";
  std::vector<std::string> channels;
};
LUDO_FIELDS(Subscribe, Field("channels", &Self::channels, MaxLen{kMaxChannelNameLength}, MaxCount{kMaxChannelsPerUser}))
struct Unsubscribe {
  static constexpr std::string_view kOp = "unsubscribe";
  std::vector<std::string> channels;
};
LUDO_FIELDS(Unsubscribe,
            Field("channels", &Self::channels, MaxLen{kMaxChannelNameLength}, MaxCount{kMaxChannelsPerUser}))
/// A message to every subscriber of a public channel.
struct Publish {
  static constexpr std::string_view kOp = "publish";
  std::string channel;
  std::string message;
};
LUDO_FIELDS(Publish, Field("channel", &Self::channel, MaxLen{kMaxChannelNameLength}),
            Field("message", &Self::message, MaxLen{kMaxChatMessageLength}))
/// Sets the own status (0..6); friends who registered this user get a StatusUpdate.
struct SetStatus {
  static constexpr std::string_view kOp = "setStatus";
  int status = 2;
  std::optional<std::string> message;
};
LUDO_FIELDS(SetStatus, Field("status", &Self::status, Range{0, 6}),
            Field("message", &Self::message, MaxLen{kMaxChatMessageLength}))
/// Registers ids whose status this connection wants; only the account's own friends are accepted.
struct AddFriends {
  static constexpr std::string_view kOp = "addFriends";
  std::vector<std::string> ids;
};
LUDO_FIELDS(AddFriends, Field("ids", &Self::ids, MaxLen{kMaxIdLength}, MaxCount{kMaxFriends}))
struct RemoveFriends {
  static constexpr std::string_view kOp = "removeFriends";
  std::vector<std::string> ids;
};
LUDO_FIELDS(RemoveFriends, Field("ids", &Self::ids, MaxLen{kMaxIdLength}, MaxCount{kMaxFriends}))
struct SendPrivate {
  static constexpr std::string_view kOp = "privateMessage";
  std::string target;
  std::string message;
};
LUDO_FIELDS(SendPrivate, Field("target", &Self::target, MaxLen{kMaxIdLength}),
            Field("message", &Self::message, MaxLen{kMaxChatMessageLength}))
struct Ping {
  static constexpr std::string_view kOp = "ping";
  std::int64_t t = 0;
};
LUDO_FIELDS(Ping, Field("t", &Self::t, Range{INT64_MIN, INT64_MAX}, kOptional))

using Request =
    std::variant<Auth, Subscribe, Unsubscribe, Publish, SetStatus, AddFriends, RemoveFriends, SendPrivate, Ping>;
Result<Request> DecodeRequest(std::string_view text);
std::string Encode(const Request& request);

// ---- server to client ----

struct Connected {
  static constexpr std::string_view kOp = "connected";
  std::string userId;
  std::int64_t idleTimeoutMs = 0;
};
LUDO_FIELDS(Connected, Field("userId", &Self::userId, MaxLen{kMaxIdLength}),
            Field("idleTimeoutMs", &Self::idleTimeoutMs, Range{0, INT64_MAX}, kOptional))
struct Subscribed {
  static constexpr std::string_view kOp = "subscribed";
  std::vector<std::string> channels;
};
LUDO_FIELDS(Subscribed,
            Field("channels", &Self::channels, MaxLen{kMaxChannelNameLength}, MaxCount{kMaxChannelsPerUser}))
struct Unsubscribed {
  static constexpr std::string_view kOp = "unsubscribed";
  std::vector<std::string> channels;
};
LUDO_FIELDS(Unsubscribed,
            Field("channels", &Self::channels, MaxLen{kMaxChannelNameLength}, MaxCount{kMaxChannelsPerUser}))
struct ChannelMessage {
  static constexpr std::string_view kOp = "message";
  std::string channel;
  std::string sender;
  std::string message;
};
LUDO_FIELDS(ChannelMessage, Field("channel", &Self::channel, MaxLen{kMaxChannelNameLength}),
            Field("sender", &Self::sender, MaxLen{kMaxIdLength}),
            Field("message", &Self::message, MaxLen{kMaxChatMessageLength}))
/// A registered friend's status (OnStatusUpdate).
struct StatusUpdate {
  static constexpr std::string_view kOp = "statusUpdate";
  std::string user;
  int status = 0;
  bool gotMessage = false;
  std::string message;
};
LUDO_FIELDS(StatusUpdate, Field("user", &Self::user, MaxLen{kMaxIdLength}), Field("status", &Self::status, Range{0, 6}),
            Field("gotMessage", &Self::gotMessage, kOptional),
            Field("message", &Self::message, MaxLen{kMaxChatMessageLength}, kOptional))
struct FriendsAdded {
  static constexpr std::string_view kOp = "friendsAdded";
  std::vector<std::string> accepted;
  std::vector<std::string> rejected;  ///< not friends of this account
};
LUDO_FIELDS(FriendsAdded, Field("accepted", &Self::accepted, MaxLen{kMaxIdLength}, MaxCount{kMaxFriends}),
            Field("rejected", &Self::rejected, MaxLen{kMaxIdLength}, MaxCount{kMaxFriends}))
/// A private message (OnPrivateMessage); the sender gets a copy too, as the service does.
struct PrivateMessage {
  static constexpr std::string_view kOp = "privateMessage";
  std::string sender;
  std::string target;
  std::string message;
  std::string channelName;  ///< "sender:target"
};
LUDO_FIELDS(PrivateMessage, Field("sender", &Self::sender, MaxLen{kMaxIdLength}),
            Field("target", &Self::target, MaxLen{kMaxIdLength}),
            Field("message", &Self::message, MaxLen{kMaxChatMessageLength}),
            Field("channelName", &Self::channelName, MaxLen{2 * kMaxIdLength + 1}, kOptional))
struct ErrorMessage {
  static constexpr std::string_view kOp = "error";
  ErrorCode code = ErrorCode::Internal;
  std::string message;
  std::string op;
  std::int64_t retryAfterMs = 0;  ///< with RateLimited: when a retry can succeed
};
constexpr auto Describe(std::type_identity<ErrorMessage>) { return ErrorAnswerFields<ErrorMessage>(); }
struct Pong {
  static constexpr std::string_view kOp = "pong";
  std::int64_t t = 0;
};
LUDO_FIELDS(Pong, Field("t", &Self::t, Range{INT64_MIN, INT64_MAX}, kOptional))
struct Disconnected {
  static constexpr std::string_view kOp = "disconnected";
  std::string cause;
};
LUDO_FIELDS(Disconnected, Field("cause", &Self::cause, MaxLen{64}, kOptional))

using ServerMessage = std::variant<Connected, Subscribed, Unsubscribed, ChannelMessage, StatusUpdate, FriendsAdded,
                                   PrivateMessage, ErrorMessage, Pong, Disconnected>;
Result<ServerMessage> DecodeServerMessage(std::string_view text);
std::string Encode(const ServerMessage& message);

}  // namespace ludo::protocol::chat
