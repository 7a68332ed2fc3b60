#pragma once
// The realtime rooms service, spoken over a WebSocket at kPath with one JSON object a text frame.
// Every message has "op"; see docs/PROTOCOL.md for the flow and the error codes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/EventContent.h"
#include "protocol/Limits.h"
#include "protocol/MatchMessages.h"
#include "protocol/MessageSchema.h"
#include "protocol/Result.h"

namespace ludo::protocol::realtime {

/// The WebSocket path of the realtime service.
inline constexpr std::string_view kPath = "/realtime";
/// The version of this protocol a client says in its auth ("v"). 2: moveToNode names the node, and
/// a client asks for it through the cluster's one entry. A client that says none speaks 1.
inline constexpr int kProtocolVersion = 2;
/// The oldest client version a server still serves.
inline constexpr int kOldestProtocolVersion = 1;

/// A connection that comes back to a kept seat may carry its `auth` and `rejoinRoom` in the
/// opening handshake's headers instead of its first frames: the service then answers them right
/// after the handshake, a round trip sooner. The token is sent as "Bearer TOKEN". A return names
/// itself (kResume, up to kMaxResumeId characters): of several connections of one return that
/// reach the service, the first one takes the seat and the others are refused.
struct HandshakeResume {
  static constexpr std::string_view kResume = "x-ludo-resume";
  static constexpr size_t kMaxResumeId = 64;
  static constexpr std::string_view kAuthorization = "authorization";
  static constexpr std::string_view kBearer = "Bearer ";
  static constexpr std::string_view kDeviceKey = "x-ludo-device-key";
  static constexpr std::string_view kRejoinRoom = "x-ludo-rejoin-room";
  static constexpr std::string_view kVersion = "x-ludo-protocol";  ///< the auth's "v"
};

/// How join-random picks among matching rooms. FillRoom prefers the fullest, then the oldest room.
enum class MatchMode { FillRoom = 0, SerialMatching = 1, RandomMatching = 2 };
constexpr std::array<std::string_view, 3> EnumNames(std::type_identity<MatchMode>) {
  return {"FillRoom", "SerialMatching", "RandomMatching"};
}

/// Options of a room a client creates.
struct RoomOptions {
  int maxPlayers = 4;                   ///< 1..kMaxPlayersPerRoom
  bool isOpen = true;                   ///< others may join
  bool isVisible = true;                ///< random matchmaking may find it
  Properties props;                     ///< custom properties
  std::vector<std::string> lobbyProps;  ///< keys of props shown in the lobby and usable as filter
};
LUDO_FIELDS(RoomOptions, Field("maxPlayers", &Self::maxPlayers, Range{1, kMaxPlayersPerRoom}, kOptional),
            Field("isOpen", &Self::isOpen, kOptional), Field("isVisible", &Self::isVisible, kOptional),
            Field("props", &Self::props, kOptional),
            Field("lobbyProps", &Self::lobbyProps, MaxLen{kMaxPropertyKeyLength}, MaxCount{kMaxRoomProperties},
                  kOptional))

// ---- client to server ----

/// First message: custom authentication with a token issued by the backend.
/// "username" and "userId" are optional; if given they must equal the token's account id.
/// "deviceKey" is the install's own random key: a new connection of the same account and key
/// replaces the account's older one at once (the same device coming back over a new link).
struct Auth {
  static constexpr std::string_view kOp = "auth";
  std::string token;  ///< wire name "Token"
  std::optional<std::string> username;
  std::optional<std::string> userId;
  std::optional<std::string> deviceKey;
  std::optional<int> version;  ///< wire name "v"; absent: 1
  /// Names the return this connection is for, as the handshake's X-Ludo-Resume does, for a device
  /// that cannot set handshake headers (a page): at most kMaxIdLength characters.
  std::optional<std::string> resume;
};
LUDO_FIELDS(Auth, Field("Token", &Self::token, MaxLen{kMaxTokenLength}),
            Field("username", &Self::username, MaxLen{kMaxIdLength}),
            Field("userId", &Self::userId, MaxLen{kMaxIdLength}),
            Field("deviceKey", &Self::deviceKey, MaxLen{kMaxIdLength}), Field("v", &Self::version, Range{0, 1000000}),
            Field("resume", &Self::resume, MaxLen{kMaxIdLength}))
struct JoinLobby {
  static constexpr std::string_view kOp = "joinLobby";
};
LUDO_FIELDS(JoinLobby)
struct LeaveLobby {
  static constexpr std::string_view kOp = "leaveLobby";
};
LUDO_FIELDS(LeaveLobby)
/// Joins an open, visible room whose properties contain every expected pair, or creates one.
struct JoinRandomOrCreate {
  static constexpr std::string_view kOp = "joinRandomOrCreate";
  Properties expected;
  int expectedMaxPlayers = 0;  ///< 0: any; else only rooms of that size (and a created room's size)
  MatchMode matchMode = MatchMode::FillRoom;
  std::optional<std::string> roomName;  ///< name for a created room; generated when absent
  std::optional<RoomOptions> options;   ///< options for a created room; from expected when absent
};
LUDO_FIELDS(JoinRandomOrCreate, Field("expected", &Self::expected, kOptional),
            Field("expectedMaxPlayers", &Self::expectedMaxPlayers, Range{0, kMaxPlayersPerRoom}, kOptional),
            Field("matchMode", &Self::matchMode, MaxLen{16}, kOptional, UnknownName{"unknown matchMode"}),
            Field("roomName", &Self::roomName, MaxLen{kMaxRoomNameLength}), Field("options", &Self::options))
struct CreateRoom {
  static constexpr std::string_view kOp = "createRoom";
  std::string name;
  RoomOptions options;
};
LUDO_FIELDS(CreateRoom,
            Field("name", &Self::name, MaxLen{kMaxRoomNameLength},
                  Check{[](std::string_view name) { return !name.empty(); }, ErrorCode::InvalidRequest,
                        "room name must not be empty"}),
            Field("options", &Self::options, kOptional))
struct JoinRoom {
  static constexpr std::string_view kOp = "joinRoom";
  std::string name;
};
LUDO_FIELDS(JoinRoom, Field("name", &Self::name, MaxLen{kMaxRoomNameLength}))
/// Returns to a room this account left as an inactive member, with its old actor number.
struct RejoinRoom {
  static constexpr std::string_view kOp = "rejoinRoom";
  std::string name;
};
LUDO_FIELDS(RejoinRoom, Field("name", &Self::name, MaxLen{kMaxRoomNameLength}))

/// What an opening handshake's headers ask for (HandshakeResume): the sign-in, the return's name
/// (empty for an ordinary sign-in) and the room whose seat it takes back (empty for none).
struct ResumeRequest {
  Auth auth;
  std::string resumeId;
  std::string rejoinRoom;
};
/// Reads the handshake's headers (header(name) gives a header by its lower-case name, empty when
/// not sent) with the limits of the frames they stand for. Nothing without an "authorization:
/// Bearer" header, or when a value is over its limit.
std::optional<ResumeRequest> ReadHandshakeResume(const std::function<std::string(std::string_view)>& header);
struct LeaveRoom {
  static constexpr std::string_view kOp = "leaveRoom";
  bool inactive = false;  ///< stay in the player list as inactive (may rejoin)
};
LUDO_FIELDS(LeaveRoom, Field("inactive", &Self::inactive, kOptional))
/// Sends an event to all other active players of the room, never back to the sender; not cached.
struct RaiseEvent {
  static constexpr std::string_view kOp = "raise";
  int code = 0;  ///< 0..255
  EventContent content;
  bool reliable = true;  ///< informational: every event travels in order over the connection
};
LUDO_FIELDS(RaiseEvent, Field("code", &Self::code, Range{0, 255}), Field(kInline, &Self::content),
            Field("reliable", &Self::reliable, kOptional))
struct SetRoomFlags {
  static constexpr std::string_view kOp = "setRoomFlags";
  std::optional<bool> isOpen;
  std::optional<bool> isVisible;
};
LUDO_FIELDS(SetRoomFlags, Field("isOpen", &Self::isOpen), Field("isVisible", &Self::isVisible))
struct SetRoomProps {
  static constexpr std::string_view kOp = "setRoomProps";
  Properties props;
};
LUDO_FIELDS(SetRoomProps, Field("props", &Self::props))
/// Keeps the connection alive; the server drops a connection silent for idleTimeoutMs.
struct Ping {
  static constexpr std::string_view kOp = "ping";
  std::int64_t t = 0;
};
LUDO_FIELDS(Ping, Field("t", &Self::t, Range{INT64_MIN, INT64_MAX}, kOptional))

/// Asks what a private room's code leads to (its stake, whether a seat is left) before any seat
/// is taken: answered with RoomLookup, never with a seat.
struct LookupRoom {
  static constexpr std::string_view kOp = "lookupRoom";
  std::string name;
};
LUDO_FIELDS(LookupRoom, Field("name", &Self::name, MaxLen{kMaxRoomNameLength}))

using Request =
    std::variant<Auth, JoinLobby, LeaveLobby, JoinRandomOrCreate, CreateRoom, JoinRoom, RejoinRoom, LeaveRoom,
                 RaiseEvent, SetRoomFlags, SetRoomProps, Ping, ContributeSeed, ResyncMatch, LookupRoom>;

Result<Request> DecodeRequest(std::string_view text);
std::string Encode(const Request& request);

// ---- server to client ----

/// One member of a room.
struct PlayerInfo {
  int actor = 0;
  std::string nickname;  ///< always the account id
  std::string userId;    ///< always the account id
  bool isInactive = false;
};
LUDO_FIELDS(PlayerInfo, Field("actor", &Self::actor, Range{0, INT32_MAX}),
            Field("nickname", &Self::nickname, MaxLen{kMaxIdLength}),
            Field("userId", &Self::userId, MaxLen{kMaxIdLength}), Field("isInactive", &Self::isInactive, kOptional))
/// A room as a member sees it.
struct RoomInfo {
  std::string name;
  bool isOpen = true;
  bool isVisible = true;
  int maxPlayers = 0;
  Properties props;
  std::vector<std::string> lobbyProps;
  int master = 0;  ///< actor number of the master client
  std::vector<PlayerInfo> players;
};
LUDO_FIELDS(RoomInfo, Field("name", &Self::name, MaxLen{kMaxRoomNameLength}), Field("isOpen", &Self::isOpen),
            Field("isVisible", &Self::isVisible), Field("maxPlayers", &Self::maxPlayers, Range{0, kMaxPlayersPerRoom}),
            Field("props", &Self::props),
            Field("lobbyProps", &Self::lobbyProps, MaxLen{kMaxPropertyKeyLength}, MaxCount{kMaxRoomProperties},
                  kOptional),
            Field("master", &Self::master, Range{0, INT32_MAX}),
            Field("players", &Self::players, MaxCount{kMaxPlayersPerRoom}, kOptional))

struct AuthOk {
  static constexpr std::string_view kOp = "authOk";
  std::string userId;
  std::string nickname;
  std::int64_t idleTimeoutMs = 0;  ///< ping at least three times within this
};
LUDO_FIELDS(AuthOk, Field("userId", &Self::userId, MaxLen{kMaxIdLength}),
            Field("nickname", &Self::nickname, MaxLen{kMaxIdLength}),
            Field("idleTimeoutMs", &Self::idleTimeoutMs, Range{0, INT64_MAX}, kOptional))
struct ErrorMessage {
  static constexpr std::string_view kOp = "error";
  ErrorCode code = ErrorCode::Internal;
  std::string message;
  std::string op;                 ///< the operation this answers
  std::int64_t retryAfterMs = 0;  ///< with RateLimited: when a retry can succeed
};
constexpr auto Describe(std::type_identity<ErrorMessage>) { return ErrorAnswerFields<ErrorMessage>(); }
struct JoinedLobby {
  static constexpr std::string_view kOp = "joinedLobby";
};
LUDO_FIELDS(JoinedLobby)
struct LeftLobby {
  static constexpr std::string_view kOp = "leftLobby";
};
LUDO_FIELDS(LeftLobby)
/// Sent before JoinedRoom when the join created the room.
struct CreatedRoom {
  static constexpr std::string_view kOp = "createdRoom";
  std::string name;
};
LUDO_FIELDS(CreatedRoom, Field("name", &Self::name, MaxLen{kMaxRoomNameLength}))
struct JoinedRoom {
  static constexpr std::string_view kOp = "joinedRoom";
  RoomInfo room;
  int actor = 0;
};
LUDO_FIELDS(JoinedRoom, Field("room", &Self::room), Field("actor", &Self::actor, Range{0, INT32_MAX}))
struct PlayerEntered {
  static constexpr std::string_view kOp = "playerEntered";
  PlayerInfo player;
};
LUDO_FIELDS(PlayerEntered, Field("player", &Self::player))
struct PlayerLeft {
  static constexpr std::string_view kOp = "playerLeft";
  int actor = 0;
  std::string nickname;
  bool isInactive = false;
  /// Why the server took the member out, when it did: kRemovedIdle (its turns were all played by
  /// the server's clock) or kRemovedAway (its dropped seat was not taken back in time). Empty for
  /// a member that left by itself.
  std::string reason;
  static constexpr std::string_view kRemovedIdle = "idle";
  static constexpr std::string_view kRemovedAway = "away";
};
LUDO_FIELDS(PlayerLeft, Field("actor", &Self::actor, Range{0, INT32_MAX}),
            Field("nickname", &Self::nickname, MaxLen{kMaxIdLength}, kOptional),
            Field("isInactive", &Self::isInactive, kOptional),
            Field("reason", &Self::reason, MaxLen{16}, kOptional, kOmitEmpty))
struct MasterChanged {
  static constexpr std::string_view kOp = "masterChanged";
  int actor = 0;
  std::string nickname;
};
LUDO_FIELDS(MasterChanged, Field("actor", &Self::actor, Range{0, INT32_MAX}),
            Field("nickname", &Self::nickname, MaxLen{kMaxIdLength}, kOptional))
struct RoomFlags {
  static constexpr std::string_view kOp = "roomFlags";
  bool isOpen = true;
  bool isVisible = true;
};
LUDO_FIELDS(RoomFlags, Field("isOpen", &Self::isOpen), Field("isVisible", &Self::isVisible))
/// The properties that changed (to every member, the sender too).
struct RoomProps {
  static constexpr std::string_view kOp = "roomProps";
  Properties props;
};
LUDO_FIELDS(RoomProps, Field("props", &Self::props))
struct Event {
  static constexpr std::string_view kOp = "event";
  int code = 0;
  EventContent content;
  int sender = 0;  ///< actor number of the sender
};
LUDO_FIELDS(Event, Field("code", &Self::code, Range{0, 255}), Field(kInline, &Self::content),
            Field("sender", &Self::sender, Range{0, INT32_MAX}))
struct LeftRoom {
  static constexpr std::string_view kOp = "leftRoom";
};
LUDO_FIELDS(LeftRoom)
struct Pong {
  static constexpr std::string_view kOp = "pong";
  std::int64_t t = 0;
};
LUDO_FIELDS(Pong, Field("t", &Self::t, Range{INT64_MIN, INT64_MAX}, kOptional))
/// Last message before the server closes the connection.
struct Disconnected {
  static constexpr std::string_view kOp = "disconnected";
  std::string cause;
};
LUDO_FIELDS(Disconnected, Field("cause", &Self::cause, MaxLen{64}, kOptional))

/// The room asked for lives on another node of the cluster: the client connects to `address`,
/// authenticates with `token` (short-lived, for this account) and sends joinRoom (or, with
/// rejoin, rejoinRoom) for `room` there. A seat asked for by a join is held for it meanwhile.
struct MoveToNode {
  static constexpr std::string_view kOp = "moveToNode";
  std::string room;
  std::string address;  ///< "HOST:PORT"
  std::string token;
  bool rejoin = false;
  std::string op;    ///< the request this answers (wire name "for")
  std::string node;  ///< the node's id: through the cluster's entry, the client asks for this node
};
LUDO_FIELDS(MoveToNode, Field("room", &Self::room, MaxLen{kMaxRoomNameLength}),
            Field("address", &Self::address, MaxLen{kMaxAddressLength}),
            Field("token", &Self::token, MaxLen{kMaxTokenLength}), Field("rejoin", &Self::rejoin, kOptional),
            Field("for", &Self::op, MaxLen{64}, kOptional),
            Field("node", &Self::node, MaxLen{kMaxIdLength}, kOptional, kOmitEmpty))

/// What a private room's code leads to (wire names "open", "full", "closed", "notFound").
enum class RoomLookupStatus { Open = 0, Full = 1, Closed = 2, NotFound = 3 };
constexpr std::array<std::string_view, 4> EnumNames(std::type_identity<RoomLookupStatus>) {
  return {"open", "full", "closed", "notFound"};
}

/// The answer to lookupRoom. NotFound too for a room that is no private room (a code names only those).
struct RoomLookup {
  static constexpr std::string_view kOp = "roomLookup";
  std::string name;
  RoomLookupStatus status = RoomLookupStatus::NotFound;
  /// The coins each player puts in; kStakeUnknown when the room is on another node of a cluster,
  /// whose terms and seats this node does not hold (the join there checks them).
  std::int64_t stake = kStakeUnknown;
  int players = 0;  ///< seats taken
  int maxPlayers = 0;
  static constexpr std::int64_t kStakeUnknown = -1;
};
LUDO_FIELDS(RoomLookup, Field("name", &Self::name, MaxLen{kMaxRoomNameLength}),
            Field("status", &Self::status, MaxLen{16}, UnknownName{"unknown room lookup status"}),
            Field("stake", &Self::stake, Range{Self::kStakeUnknown, INT32_MAX}, kOptional),
            Field("players", &Self::players, Range{0, kMaxPlayersPerRoom}, kOptional),
            Field("maxPlayers", &Self::maxPlayers, Range{0, kMaxPlayersPerRoom}, kOptional))

using ServerMessage = std::variant<AuthOk, ErrorMessage, JoinedLobby, LeftLobby, CreatedRoom, JoinedRoom, PlayerEntered,
                                   PlayerLeft, MasterChanged, RoomFlags, RoomProps, Event, LeftRoom, Pong, Disconnected,
                                   SeatsFixed, MatchSeeds, MatchReveal, MatchSettled, ServerNotice, SeatAway, SeatHeld,
                                   SeatLost, MatchSnapshot, MoveToNode, RoomLookup>;

Result<ServerMessage> DecodeServerMessage(std::string_view text);
std::string Encode(const ServerMessage& message);

/// Disconnect causes sent in Disconnected.
inline constexpr std::string_view kCauseServerShutdown = "ServerShutdown";
inline constexpr std::string_view kCauseClientTimeout = "ClientTimeout";
inline constexpr std::string_view kCauseSlowConsumer = "SlowConsumer";
inline constexpr std::string_view kCauseProtocolError = "ProtocolError";

}  // namespace ludo::protocol::realtime
