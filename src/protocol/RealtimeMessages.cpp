#include "protocol/RealtimeMessages.h"

#include "protocol/Limits.h"
#include "protocol/MessageCodec.h"

namespace ludo::protocol::realtime {

namespace json = boost::json;

namespace {

std::string_view MatchModeName(MatchMode m) {
  switch (m) {
    case MatchMode::FillRoom:
      return "FillRoom";
    case MatchMode::SerialMatching:
      return "SerialMatching";
    case MatchMode::RandomMatching:
      return "RandomMatching";
  }
  return "FillRoom";
}

json::object WriteOptions(const RoomOptions& o) {
  json::object j;
  j["maxPlayers"] = o.maxPlayers;
  j["isOpen"] = o.isOpen;
  j["isVisible"] = o.isVisible;
  j["props"] = PropertiesToJson(o.props);
  json::array lp;
  for (const auto& k : o.lobbyProps) lp.emplace_back(k);
  j["lobbyProps"] = std::move(lp);
  return j;
}

RoomOptions ReadOptions(ObjectReader& outer, const json::object& j) {
  ObjectReader r(j);
  RoomOptions o;
  o.maxPlayers = static_cast<int>(r.Int("maxPlayers", 1, kMaxPlayersPerRoom, false, kMaxPlayersPerRoom));
  o.isOpen = r.Bool("isOpen", false, true);
  o.isVisible = r.Bool("isVisible", false, true);
  if (const json::object* p = r.Object("props", false)) o.props = ReadProperties(r, *p);
  o.lobbyProps = r.StringList("lobbyProps", kMaxPropertyKeyLength, kMaxRoomProperties, false);
  if (!r.ok()) outer.Fail(r.error().code, r.error().message);
  return o;
}

json::object WritePlayer(const PlayerInfo& p) {
  return json::object{{"actor", p.actor}, {"nickname", p.nickname}, {"userId", p.userId}, {"isInactive", p.isInactive}};
}

PlayerInfo ReadPlayer(ObjectReader& outer, const json::object& j) {
  ObjectReader r(j);
  PlayerInfo p;
  p.actor = static_cast<int>(r.Int("actor", 0, INT32_MAX));
  p.nickname = r.String("nickname", kMaxIdLength);
  p.userId = r.String("userId", kMaxIdLength);
  p.isInactive = r.Bool("isInactive", false, false);
  if (!r.ok()) outer.Fail(r.error().code, r.error().message);
  return p;
}

}  // namespace

// Requests.
void Read(ObjectReader& r, Auth& m) {
  m.token = r.String("Token", kMaxTokenLength);
  m.username = r.OptionalString("username", kMaxIdLength);
  m.userId = r.OptionalString("userId", kMaxIdLength);
  m.deviceKey = r.OptionalString("deviceKey", kMaxIdLength);
  if (auto v = r.OptionalInt("v", 0, 1000000)) m.version = static_cast<int>(*v);
  m.resume = r.OptionalString("resume", kMaxIdLength);
}
void Write(json::object& o, const Auth& m) {
  o["Token"] = m.token;
  if (m.username) o["username"] = *m.username;
  if (m.userId) o["userId"] = *m.userId;
  if (m.deviceKey) o["deviceKey"] = *m.deviceKey;
  if (m.version) o["v"] = *m.version;
  if (m.resume) o["resume"] = *m.resume;
}
void Read(ObjectReader&, JoinLobby&) {}
void Write(json::object&, const JoinLobby&) {}
void Read(ObjectReader&, LeaveLobby&) {}
void Write(json::object&, const LeaveLobby&) {}

void Read(ObjectReader& r, JoinRandomOrCreate& m) {
  if (const json::object* e = r.Object("expected", false)) m.expected = ReadProperties(r, *e);
  m.expectedMaxPlayers = static_cast<int>(r.Int("expectedMaxPlayers", 0, kMaxPlayersPerRoom, false, 0));
  std::string mode = r.String("matchMode", 16, false);
  if (mode.empty() || mode == "FillRoom")
    m.matchMode = MatchMode::FillRoom;
  else if (mode == "SerialMatching")
    m.matchMode = MatchMode::SerialMatching;
  else if (mode == "RandomMatching")
    m.matchMode = MatchMode::RandomMatching;
  else
    r.Fail(ErrorCode::MalformedMessage, "unknown matchMode");
  m.roomName = r.OptionalString("roomName", kMaxRoomNameLength);
  if (const json::object* o = r.Object("options", false)) m.options = ReadOptions(r, *o);
}
void Write(json::object& o, const JoinRandomOrCreate& m) {
  o["expected"] = PropertiesToJson(m.expected);
  o["expectedMaxPlayers"] = m.expectedMaxPlayers;
  o["matchMode"] = MatchModeName(m.matchMode);
  if (m.roomName) o["roomName"] = *m.roomName;
  if (m.options) o["options"] = WriteOptions(*m.options);
}
void Read(ObjectReader& r, CreateRoom& m) {
  m.name = r.String("name", kMaxRoomNameLength);
  if (r.ok() && m.name.empty()) r.Fail(ErrorCode::InvalidRequest, "room name must not be empty");
  if (const json::object* o = r.Object("options", false)) m.options = ReadOptions(r, *o);
}
void Write(json::object& o, const CreateRoom& m) {
  o["name"] = m.name;
  o["options"] = WriteOptions(m.options);
}
void Read(ObjectReader& r, JoinRoom& m) { m.name = r.String("name", kMaxRoomNameLength); }
void Write(json::object& o, const JoinRoom& m) { o["name"] = m.name; }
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

void Read(ObjectReader& r, RejoinRoom& m) { m.name = r.String("name", kMaxRoomNameLength); }
void Write(json::object& o, const RejoinRoom& m) { o["name"] = m.name; }
void Read(ObjectReader& r, LeaveRoom& m) { m.inactive = r.Bool("inactive", false, false); }
void Write(json::object& o, const LeaveRoom& m) { o["inactive"] = m.inactive; }
void Read(ObjectReader& r, RaiseEvent& m) {
  m.code = static_cast<int>(r.Int("code", 0, 255));
  m.content = ReadContent(r);
  m.reliable = r.Bool("reliable", false, true);
}
void Write(json::object& o, const RaiseEvent& m) {
  o["code"] = m.code;
  WriteContent(o, m.content);
  o["reliable"] = m.reliable;
}
void Read(ObjectReader& r, SetRoomFlags& m) {
  m.isOpen = r.OptionalBool("isOpen");
  m.isVisible = r.OptionalBool("isVisible");
}
void Write(json::object& o, const SetRoomFlags& m) {
  if (m.isOpen) o["isOpen"] = *m.isOpen;
  if (m.isVisible) o["isVisible"] = *m.isVisible;
}
void Read(ObjectReader& r, SetRoomProps& m) {
  if (const json::object* p = r.Object("props")) m.props = ReadProperties(r, *p);
}
void Write(json::object& o, const SetRoomProps& m) { o["props"] = PropertiesToJson(m.props); }
void Read(ObjectReader& r, LookupRoom& m) { m.name = r.String("name", kMaxRoomNameLength); }
void Write(json::object& o, const LookupRoom& m) { o["name"] = m.name; }
void Read(ObjectReader& r, Ping& m) { m.t = r.Int("t", INT64_MIN, INT64_MAX, false, 0); }
void Write(json::object& o, const Ping& m) { o["t"] = m.t; }

// Server messages.
void Read(ObjectReader& r, AuthOk& m) {
  m.userId = r.String("userId", kMaxIdLength);
  m.nickname = r.String("nickname", kMaxIdLength);
  m.idleTimeoutMs = r.Int("idleTimeoutMs", 0, INT64_MAX, false, 0);
}
void Write(json::object& o, const AuthOk& m) {
  o["userId"] = m.userId;
  o["nickname"] = m.nickname;
  o["idleTimeoutMs"] = m.idleTimeoutMs;
}
void Read(ObjectReader& r, ErrorMessage& m) {
  m.code = static_cast<ErrorCode>(r.Int("code", 0, 1000));
  m.message = r.String("message", 1024, false);
  m.op = r.String("for", 64, false);
  m.retryAfterMs = r.Int("retryAfterMs", 0, INT64_MAX, false, 0);
}
void Write(json::object& o, const ErrorMessage& m) {
  o["code"] = static_cast<int>(m.code);
  o["error"] = ErrorName(m.code);
  o["message"] = m.message;
  o["for"] = m.op;
  if (m.retryAfterMs > 0) o["retryAfterMs"] = m.retryAfterMs;
}
void Read(ObjectReader&, JoinedLobby&) {}
void Write(json::object&, const JoinedLobby&) {}
void Read(ObjectReader&, LeftLobby&) {}
void Write(json::object&, const LeftLobby&) {}
void Read(ObjectReader& r, CreatedRoom& m) { m.name = r.String("name", kMaxRoomNameLength); }
void Write(json::object& o, const CreatedRoom& m) { o["name"] = m.name; }
void Read(ObjectReader& r, JoinedRoom& m) {
  m.actor = static_cast<int>(r.Int("actor", 0, INT32_MAX));
  const json::object* room = r.Object("room");
  if (room == nullptr) return;
  ObjectReader rr(*room);
  m.room.name = rr.String("name", kMaxRoomNameLength);
  m.room.isOpen = rr.Bool("isOpen");
  m.room.isVisible = rr.Bool("isVisible");
  m.room.maxPlayers = static_cast<int>(rr.Int("maxPlayers", 0, kMaxPlayersPerRoom));
  if (const json::object* p = rr.Object("props")) m.room.props = ReadProperties(rr, *p);
  m.room.lobbyProps = rr.StringList("lobbyProps", kMaxPropertyKeyLength, kMaxRoomProperties, false);
  m.room.master = static_cast<int>(rr.Int("master", 0, INT32_MAX));
  if (const json::value* ps = room->if_contains("players"); ps && ps->is_array()) {
    for (const json::value& p : ps->as_array()) {
      if (!p.is_object()) {
        rr.Fail(ErrorCode::MalformedMessage, "bad player");
        break;
      }
      m.room.players.push_back(ReadPlayer(rr, p.as_object()));
    }
  }
  if (!rr.ok()) r.Fail(rr.error().code, rr.error().message);
}
void Write(json::object& o, const JoinedRoom& m) {
  json::object room;
  room["name"] = m.room.name;
  room["isOpen"] = m.room.isOpen;
  room["isVisible"] = m.room.isVisible;
  room["maxPlayers"] = m.room.maxPlayers;
  room["props"] = PropertiesToJson(m.room.props);
  json::array lp;
  for (const auto& k : m.room.lobbyProps) lp.emplace_back(k);
  room["lobbyProps"] = std::move(lp);
  room["master"] = m.room.master;
  json::array players;
  for (const auto& p : m.room.players) players.emplace_back(WritePlayer(p));
  room["players"] = std::move(players);
  o["room"] = std::move(room);
  o["actor"] = m.actor;
}
void Read(ObjectReader& r, PlayerEntered& m) {
  if (const json::object* p = r.Object("player")) m.player = ReadPlayer(r, *p);
}
void Write(json::object& o, const PlayerEntered& m) { o["player"] = WritePlayer(m.player); }
void Read(ObjectReader& r, PlayerLeft& m) {
  m.actor = static_cast<int>(r.Int("actor", 0, INT32_MAX));
  m.nickname = r.String("nickname", kMaxIdLength, false);
  m.isInactive = r.Bool("isInactive", false, false);
  m.reason = r.String("reason", 16, false);
}
void Write(json::object& o, const PlayerLeft& m) {
  o["actor"] = m.actor;
  o["nickname"] = m.nickname;
  o["isInactive"] = m.isInactive;
  if (!m.reason.empty()) o["reason"] = m.reason;
}
void Read(ObjectReader& r, MasterChanged& m) {
  m.actor = static_cast<int>(r.Int("actor", 0, INT32_MAX));
  m.nickname = r.String("nickname", kMaxIdLength, false);
}
void Write(json::object& o, const MasterChanged& m) {
  o["actor"] = m.actor;
  o["nickname"] = m.nickname;
}
void Read(ObjectReader& r, RoomFlags& m) {
  m.isOpen = r.Bool("isOpen");
  m.isVisible = r.Bool("isVisible");
}
void Write(json::object& o, const RoomFlags& m) {
  o["isOpen"] = m.isOpen;
  o["isVisible"] = m.isVisible;
}
void Read(ObjectReader& r, RoomProps& m) {
  if (const json::object* p = r.Object("props")) m.props = ReadProperties(r, *p);
}
void Write(json::object& o, const RoomProps& m) { o["props"] = PropertiesToJson(m.props); }
void Read(ObjectReader& r, Event& m) {
  m.code = static_cast<int>(r.Int("code", 0, 255));
  m.content = ReadContent(r);
  m.sender = static_cast<int>(r.Int("sender", 0, INT32_MAX));
}
void Write(json::object& o, const Event& m) {
  o["code"] = m.code;
  WriteContent(o, m.content);
  o["sender"] = m.sender;
}
void Read(ObjectReader&, LeftRoom&) {}
void Write(json::object&, const LeftRoom&) {}
void Read(ObjectReader& r, Pong& m) { m.t = r.Int("t", INT64_MIN, INT64_MAX, false, 0); }
void Write(json::object& o, const Pong& m) { o["t"] = m.t; }
void Read(ObjectReader& r, Disconnected& m) { m.cause = r.String("cause", 64, false); }
void Write(json::object& o, const Disconnected& m) { o["cause"] = m.cause; }
void Read(ObjectReader& r, MoveToNode& m) {
  m.room = r.String("room", kMaxRoomNameLength);
  m.address = r.String("address", kMaxAddressLength);
  m.token = r.String("token", kMaxTokenLength);
  m.rejoin = r.Bool("rejoin", false, false);
  m.op = r.String("for", 64, false);
  m.node = r.String("node", kMaxIdLength, false);
}
void Write(json::object& o, const MoveToNode& m) {
  o["room"] = m.room;
  o["address"] = m.address;
  o["token"] = m.token;
  o["rejoin"] = m.rejoin;
  o["for"] = m.op;
  if (!m.node.empty()) o["node"] = m.node;
}

void Read(ObjectReader& r, RoomLookup& m) {
  m.name = r.String("name", kMaxRoomNameLength);
  std::string status = r.String("status", 16);
  if (status == "open")
    m.status = RoomLookupStatus::Open;
  else if (status == "full")
    m.status = RoomLookupStatus::Full;
  else if (status == "closed")
    m.status = RoomLookupStatus::Closed;
  else if (status == "notFound")
    m.status = RoomLookupStatus::NotFound;
  else if (r.ok())
    r.Fail(ErrorCode::MalformedMessage, "unknown room lookup status");
  m.stake = r.Int("stake", RoomLookup::kStakeUnknown, INT32_MAX, false, RoomLookup::kStakeUnknown);
  m.players = static_cast<int>(r.Int("players", 0, kMaxPlayersPerRoom, false, 0));
  m.maxPlayers = static_cast<int>(r.Int("maxPlayers", 0, kMaxPlayersPerRoom, false, 0));
}
void Write(json::object& o, const RoomLookup& m) {
  static constexpr std::string_view kNames[] = {"open", "full", "closed", "notFound"};
  o["name"] = m.name;
  o["status"] = kNames[static_cast<int>(m.status)];
  o["stake"] = m.stake;
  o["players"] = m.players;
  o["maxPlayers"] = m.maxPlayers;
}

Result<Request> DecodeRequest(std::string_view text) { return DecodeText<Request>(text); }
std::string Encode(const Request& request) { return EncodeVariant(request); }
Result<ServerMessage> DecodeServerMessage(std::string_view text) { return DecodeText<ServerMessage>(text); }
std::string Encode(const ServerMessage& message) { return EncodeVariant(message); }

}  // namespace ludo::protocol::realtime
