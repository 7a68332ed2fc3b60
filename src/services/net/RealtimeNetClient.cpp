#include "services/net/RealtimeNetClient.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/Log.h"
#include "protocol/RealtimeMessages.h"

namespace services::net {

namespace rt = ludo::protocol::realtime;
using ludo::protocol::ErrorCode;

const RoomMember* RoomState::Find(int actor) const {
  for (const auto& p : players)
    if (p.actorNumber == actor) return &p;
  return nullptr;
}

namespace {

RoomMember FromInfo(const rt::PlayerInfo& info) {
  return RoomMember{info.actor, info.nickname, info.userId, info.isInactive};
}

ludo::protocol::EventContent ToWire(const EventContent& content) {
  if (auto* i = std::get_if<int32_t>(&content)) return ludo::protocol::EventContent::Int(*i);
  if (auto* t = std::get_if<std::string>(&content)) return ludo::protocol::EventContent::Text(*t);
  return ludo::protocol::EventContent::None();
}

EventContent FromWire(const ludo::protocol::EventContent& content) {
  switch (content.type) {
    case ludo::protocol::ContentType::Int:
      return content.intValue;
    case ludo::protocol::ContentType::Text:
      return content.text;
    case ludo::protocol::ContentType::None:
      break;
  }
  return std::monostate{};
}

}  // namespace

RealtimeNetClient::RealtimeNetClient(ServerAddress address, std::unique_ptr<NetIo> transport)
    : home(address),
      address(std::move(address)),
      path(rt::kPath),
      io(transport ? std::move(transport) : MakeSocketNetIo()) {}

RealtimeNetClient::~RealtimeNetClient() {
  if (channel) channel->Close();
  channel.reset();
  io.reset();
}

void RealtimeNetClient::AddListener(RealtimeListener* listener) {
  if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
}

void RealtimeNetClient::RemoveListener(RealtimeListener* listener) {
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void RealtimeNetClient::ConnectWithToken(const std::string& userId, const std::string& token) {
  if (channel) channel->Close();
  CloseAttempts();
  resume.reset();
  leaveWhenBack = Leave::No;
  authenticated = inLobby = inRoom = false;
  room = {};
  fixedMatchId.clear();
  seededMatchId.clear();
  moving.reset();
  moveOrigin.clear();
  address = home;
  path = std::string(rt::kPath);
  sessionToken = token;
  Open(userId, token);
}

void RealtimeNetClient::Move(const rt::MoveToNode& move) {
  auto target = ServerAddress::Parse(move.address);
  if (!target) {
    engine::Log::Warning("Realtime: the service named an unusable node address: " + move.address);
    return HandleClosed("MoveFailed");
  }
  // The old connection goes quietly: the listeners see the room joined, not a reconnect. It is
  // released after this message's callback returned.
  retired = std::move(channel);
  if (retired) retired->Close();
  authenticated = false;
  address = *target;
  // Behind the cluster's one entry every node has the entry's address: the node's id picks it.
  path = std::string(rt::kPath);
  if (!move.node.empty()) path += "?node=" + move.node;
  moving = PendingMove{move.room, move.rejoin, move.op};
  Open(nickName, move.token);
}

void RealtimeNetClient::Open(const std::string& userId, const std::string& token) {
  pendingUserId = userId;
  pendingToken = token;
  channelId = ++nextChannelId;
  channel = io->OpenWebSocket(address, path, MainHandlers(channelId));
}

WsHandlers RealtimeNetClient::MainHandlers(uint64_t id) {
  WsHandlers handlers;
  handlers.onOpen = [this, id] {
    if (id != channelId) return;
    rt::Auth auth;
    auth.token = pendingToken;
    auth.username = pendingUserId;
    auth.userId = pendingUserId;
    auth.version = rt::kProtocolVersion;
    if (!deviceKey.empty()) auth.deviceKey = deviceKey;
    pendingToken.clear();  // the token is not kept longer than needed
    SendRequest(rt::Encode(rt::Request{auth}));
  };
  handlers.onText = [this, id](std::string text) {
    if (id == channelId) Heard(text);
  };
  handlers.onClosed = [this, id](std::string reason) {
    if (id == channelId) HandleClosed(reason);
  };
  return handlers;
}

void RealtimeNetClient::Heard(const std::string& text) {
  lastHeardMs = io->NowMs();
  if (resume && !resume->adopted) {
    // The old connection spoke again. That shows only that the way down works: the return ends on
    // it once the service answers a ping sent on it (ProbeOldConnection).
    if (resume->probe) {
      auto decoded = rt::DecodeServerMessage(text);
      if (decoded)
        if (const auto* pong = std::get_if<rt::Pong>(&*decoded); pong && pong->t == *resume->probe) {
          if (resume->open.empty()) return BackOnOldConnection();
          return;  // a new connection is being seated: that one will be the connection
        }
    }
    ProbeOldConnection();
  }
  HandleText(text);
}

void RealtimeNetClient::Disconnect() {
  const bool resuming = resume.has_value();
  CloseAttempts();
  resume.reset();
  if (channel) channel->Close();
  if (channel || resuming) EndSession("DisconnectByClientLogic");
}

void RealtimeNetClient::SendRequest(const std::string& text) {
  // While the seat is being taken back, what the board sends is for a match it no longer knows:
  // the snapshot that follows brings it back in step.
  if (resume) return;
  if (channel) channel->Send(text);
}

void RealtimeNetClient::JoinLobby() {
  if (authenticated) SendRequest(rt::Encode(rt::Request{rt::JoinLobby{}}));
}

void RealtimeNetClient::JoinRandomOrCreateRoom(const Properties& expected, int expectedMaxPlayers,
                                               const RoomCreateOptions& options) {
  rt::JoinRandomOrCreate join;
  join.expected = expected;
  join.expectedMaxPlayers = expectedMaxPlayers;
  join.matchMode = rt::MatchMode::FillRoom;
  rt::RoomOptions created;
  created.maxPlayers = options.maxPlayers;
  created.isOpen = options.isOpen;
  created.isVisible = options.isVisible;
  created.props = options.customProperties;
  created.lobbyProps = options.lobbyProperties;
  join.options = created;
  SendRequest(rt::Encode(rt::Request{join}));
}

void RealtimeNetClient::CreateRoom(const std::string& name, const RoomCreateOptions& options) {
  rt::CreateRoom create;
  create.name = name;
  create.options.maxPlayers = options.maxPlayers;
  create.options.isOpen = options.isOpen;
  create.options.isVisible = options.isVisible;
  create.options.props = options.customProperties;
  create.options.lobbyProps = options.lobbyProperties;
  SendRequest(rt::Encode(rt::Request{create}));
}

void RealtimeNetClient::JoinRoom(const std::string& name) { SendRequest(rt::Encode(rt::Request{rt::JoinRoom{name}})); }

void RealtimeNetClient::LookupRoom(const std::string& name) {
  SendRequest(rt::Encode(rt::Request{rt::LookupRoom{name}}));
}

void RealtimeNetClient::RejoinRoom(const std::string& name) {
  SendRequest(rt::Encode(rt::Request{rt::RejoinRoom{name}}));
}

void RealtimeNetClient::LeaveRoom(bool becomeInactive) {
  if (!inRoom) return;
  if (resume) {
    // The seat is being taken back: the leave goes as soon as it is (docs/ONLINE.md).
    leaveWhenBack = becomeInactive ? Leave::Inactive : Leave::ForGood;
    return;
  }
  rt::LeaveRoom leave;
  leave.inactive = becomeInactive;
  SendRequest(rt::Encode(rt::Request{leave}));
}

void RealtimeNetClient::RaiseEvent(uint8_t code, const EventContent& content, bool reliable) {
  if (!inRoom) return;
  rt::RaiseEvent raise;
  raise.code = code;
  raise.content = ToWire(content);
  raise.reliable = reliable;
  SendRequest(rt::Encode(rt::Request{raise}));
  Notify([&](RealtimeListener& l) { l.OnOwnEvent(code, content); });
}

int RealtimeNetClient::AddEventHandler(EventHandler handler) {
  int handle = nextHandle++;
  eventHandlers.emplace(handle, std::move(handler));
  return handle;
}

void RealtimeNetClient::RemoveEventHandler(int handle) { eventHandlers.erase(handle); }

int RealtimeNetClient::AddLeaveHandler(LeaveHandler handler) {
  int handle = nextHandle++;
  leaveHandlers.emplace(handle, std::move(handler));
  return handle;
}

void RealtimeNetClient::RemoveLeaveHandler(int handle) { leaveHandlers.erase(handle); }

std::vector<RoomPlayer> RealtimeNetClient::PlayerList() const {
  std::vector<RoomPlayer> list;
  for (const auto& m : room.players) list.push_back(RoomPlayer{m.actorNumber, m.nickName});
  return list;
}

template <class Map, class... Args>
static void CallHandlers(const Map& handlers, Args&&... args) {
  // Handlers may unsubscribe while running: walk the handles, not the map.
  std::vector<int> handles;
  for (const auto& [h, fn] : handlers) handles.push_back(h);
  for (int h : handles) {
    auto it = handlers.find(h);
    if (it == handlers.end()) continue;
    auto fn = it->second;
    fn(args...);
  }
}

void RealtimeNetClient::SetRoomOpen(bool open) {
  if (!inRoom) return;
  if (!open) room.closePending = true;
  room.isOpen = open;
  rt::SetRoomFlags flags;
  flags.isOpen = open;
  SendRequest(rt::Encode(rt::Request{flags}));
}

void RealtimeNetClient::SetRoomVisible(bool visible) {
  if (!inRoom) return;
  room.isVisible = visible;
  rt::SetRoomFlags flags;
  flags.isVisible = visible;
  SendRequest(rt::Encode(rt::Request{flags}));
}

void RealtimeNetClient::SetRoomProperties(const Properties& props) {
  if (!inRoom) return;
  for (const auto& [k, v] : props) room.customProperties[k] = v;
  SendRequest(rt::Encode(rt::Request{rt::SetRoomProps{props}}));
}

void RealtimeNetClient::ContributeSeed(const std::string& matchId, const std::string& seedHex) {
  if (!inRoom) return;
  SendRequest(rt::Encode(rt::Request{rt::ContributeSeed{matchId, seedHex}}));
}

void RealtimeNetClient::ResyncMatch(const std::string& matchId) {
  if (!inRoom) return;
  SendRequest(rt::Encode(rt::Request{rt::ResyncMatch{matchId}}));
}

void RealtimeNetClient::Service() {
  if (io) io->Service();
  retired.reset();
}

void RealtimeNetClient::HandleText(const std::string& text) {
  auto decoded = rt::DecodeServerMessage(text);
  if (!decoded) {
    engine::Log::Warning("Realtime: unreadable message from the service: " + decoded.error().message);
    return;
  }
  std::visit(
      [this](auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, rt::AuthOk>) {
          authenticated = true;
          nickName = m.nickname;
          int interval = NetIo::KeepAliveIntervalMs(m.idleTimeoutMs);
          if (channel)
            channel->KeepAlive(
                [] {
                  auto now = std::chrono::steady_clock::now().time_since_epoch();
                  return rt::Encode(
                      rt::Request{rt::Ping{std::chrono::duration_cast<std::chrono::milliseconds>(now).count()}});
                },
                interval);
          if (resume) return;  // taking the seat back: the session goes on as it was
          if (moving) {
            // On the room's node now: ask for the room there, as the first node said.
            PendingMove move = *moving;
            moving.reset();
            moveOrigin = move.origin;
            if (move.rejoin)
              SendRequest(rt::Encode(rt::Request{rt::RejoinRoom{move.room}}));
            else
              SendRequest(rt::Encode(rt::Request{rt::JoinRoom{move.room}}));
            return;
          }
          Notify([](RealtimeListener& l) { l.OnConnectedToMaster(); });
        } else if constexpr (std::is_same_v<T, rt::JoinedLobby>) {
          inLobby = true;
          Notify([](RealtimeListener& l) { l.OnJoinedLobby(); });
        } else if constexpr (std::is_same_v<T, rt::LeftLobby>) {
          inLobby = false;
          Notify([](RealtimeListener& l) { l.OnLeftLobby(); });
        } else if constexpr (std::is_same_v<T, rt::CreatedRoom>) {
          createdPending = true;
          room.name = m.name;
        } else if constexpr (std::is_same_v<T, rt::MoveToNode>) {
          Move(m);
        } else if constexpr (std::is_same_v<T, rt::JoinedRoom>) {
          if (resume && m.room.name == resume->room) {
            // Back at the seat: the room is the same one, so the listeners see no join.
            room.players.clear();
            for (const auto& p : m.room.players) room.players.push_back(FromInfo(p));
            room.masterActor = m.room.master;
            room.isOpen = m.room.isOpen;
            room.isVisible = m.room.isVisible;
            localActor = m.actor;
            inRoom = true;
            resume.reset();
            resumeEndedMs = io->NowMs();
            engine::Log::Info("Realtime: the seat is taken back on a new connection");
            if (leaveWhenBack != Leave::No) {
              // The player left meanwhile: the server learns it now, and the board is not rebuilt.
              LeaveRoom(leaveWhenBack == Leave::Inactive);
              Notify([](RealtimeListener& l) { l.OnConnectionRestored(false); });
              return;
            }
            Notify([](RealtimeListener& l) { l.OnConnectionRestored(true); });
            return;
          }
          moveOrigin.clear();
          room = {};
          refereed = false;
          fixedMatchId.clear();
          seededMatchId.clear();
          room.name = m.room.name;
          room.isOpen = m.room.isOpen;
          room.isVisible = m.room.isVisible;
          room.maxPlayers = m.room.maxPlayers;
          room.customProperties = m.room.props;
          room.masterActor = m.room.master;
          for (const auto& p : m.room.players) room.players.push_back(FromInfo(p));
          localActor = m.actor;
          inRoom = true;
          if (inLobby) {
            // Entering a room leaves the lobby, as the service's clients have always seen it.
            inLobby = false;
            Notify([](RealtimeListener& l) { l.OnLeftLobby(); });
          }
          if (createdPending) {
            createdPending = false;
            Notify([](RealtimeListener& l) { l.OnCreatedRoom(); });
          }
          Notify([](RealtimeListener& l) { l.OnJoinedRoom(); });
        } else if constexpr (std::is_same_v<T, rt::PlayerEntered>) {
          RoomMember p = FromInfo(m.player);
          room.players.push_back(p);
          Notify([&](RealtimeListener& l) { l.OnPlayerEnteredRoom(p); });
        } else if constexpr (std::is_same_v<T, rt::PlayerLeft>) {
          RoomMember p{m.actor, m.nickname, m.nickname, m.isInactive};
          room.players.erase(std::remove_if(room.players.begin(), room.players.end(),
                                            [&](const RoomMember& q) { return q.actorNumber == m.actor; }),
                             room.players.end());
          Notify([&](RealtimeListener& l) { l.OnPlayerLeftRoom(p); });
          // In a refereed match a member that goes inactive keeps its seat: the server plays it
          // and its player may take it back (docs/REJOIN.md), so the board sees no departure.
          // The seat leaves the board when the member leaves for good.
          if (!(p.isInactive && refereed))
            CallHandlers(leaveHandlers, RoomPlayer{p.actorNumber, p.nickName,
                                                   m.reason == rt::PlayerLeft::kRemovedIdle   ? LeaveReason::Idle
                                                   : m.reason == rt::PlayerLeft::kRemovedAway ? LeaveReason::Away
                                                                                              : LeaveReason::Left});
        } else if constexpr (std::is_same_v<T, rt::MasterChanged>) {
          room.masterActor = m.actor;
          RoomMember p{m.actor, m.nickname, m.nickname, false};
          Notify([&](RealtimeListener& l) { l.OnMasterClientSwitched(p); });
        } else if constexpr (std::is_same_v<T, rt::RoomFlags>) {
          room.isOpen = m.isOpen;
          room.isVisible = m.isVisible;
          // The service sends a room's joins before its close, so every player admitted is here now.
          if (!m.isOpen) room.closePending = false;
        } else if constexpr (std::is_same_v<T, rt::RoomProps>) {
          for (const auto& [k, v] : m.props) room.customProperties[k] = v;
          Notify([&](RealtimeListener& l) { l.OnRoomPropertiesUpdate(m.props); });
        } else if constexpr (std::is_same_v<T, rt::Event>) {
          EventContent content = FromWire(m.content);
          if (m.code < 0 || m.code > 255) return;
          Notify([&](RealtimeListener& l) { l.OnEvent(m.code, content, m.sender); });
          CallHandlers(eventHandlers, static_cast<uint8_t>(m.code), content, m.sender);
        } else if constexpr (std::is_same_v<T, rt::SeatsFixed>) {
          refereed = true;
          ArmWatch();  // a refereed table's link is watched for silence
          // A seat taken back on a new connection hears the table's seats and seeds again.
          if (m.matchId == fixedMatchId) return;
          fixedMatchId = m.matchId;
          Notify([&](RealtimeListener& l) { l.OnSeatsFixed(m); });
        } else if constexpr (std::is_same_v<T, rt::MatchSeeds>) {
          if (m.matchId == seededMatchId) return;
          seededMatchId = m.matchId;
          Notify([&](RealtimeListener& l) { l.OnMatchSeeds(m); });
        } else if constexpr (std::is_same_v<T, rt::MatchReveal>) {
          Notify([&](RealtimeListener& l) { l.OnMatchReveal(m); });
        } else if constexpr (std::is_same_v<T, rt::MatchSettled>) {
          Notify([&](RealtimeListener& l) { l.OnMatchSettled(m); });
        } else if constexpr (std::is_same_v<T, rt::ServerNotice>) {
          Notify([&](RealtimeListener& l) { l.OnServerNotice(m); });
        } else if constexpr (std::is_same_v<T, rt::SeatAway>) {
          Notify([&](RealtimeListener& l) { l.OnSeatAway(m); });
        } else if constexpr (std::is_same_v<T, rt::SeatHeld>) {
          if (resume) return;  // the seat is being taken back already
          Notify([&](RealtimeListener& l) { l.OnSeatHeld(m); });
        } else if constexpr (std::is_same_v<T, rt::SeatLost>) {
          Notify([&](RealtimeListener& l) { l.OnSeatLost(m); });
        } else if constexpr (std::is_same_v<T, rt::MatchSnapshot>) {
          Notify([&](RealtimeListener& l) { l.OnMatchSnapshot(m); });
        } else if constexpr (std::is_same_v<T, rt::RoomLookup>) {
          Notify([&](RealtimeListener& l) { l.OnRoomLookedUp(m); });
        } else if constexpr (std::is_same_v<T, rt::LeftRoom>) {
          leaveWhenBack = Leave::No;
          inRoom = false;
          refereed = false;
          fixedMatchId.clear();
          seededMatchId.clear();
          room = {};
          localActor = 0;
          Notify([](RealtimeListener& l) { l.OnLeftRoom(); });
          // Back on the master server: the listeners join the lobby again from here.
          Notify([](RealtimeListener& l) { l.OnConnectedToMaster(); });
        } else if constexpr (std::is_same_v<T, rt::ErrorMessage>) {
          int code = static_cast<int>(m.code);
          if (resume && (m.op == rt::Auth::kOp || m.op == rt::RejoinRoom::kOp))
            return FailResume("the service refused it: " + m.message);
          if (m.op == rt::Auth::kOp && moving) {
            engine::Log::Warning("Realtime: the room's node refused the move: " + m.message);
            return HandleClosed("MoveRefused");
          }
          // A join after a move answers the request that led there.
          const std::string op = (m.op == rt::JoinRoom::kOp || m.op == rt::RejoinRoom::kOp) && !moveOrigin.empty()
                                     ? std::exchange(moveOrigin, std::string())
                                     : m.op;
          if (op == rt::JoinRoom::kOp || op == rt::RejoinRoom::kOp) {
            Notify([&](RealtimeListener& l) { l.OnJoinRoomFailed(code, m.message); });
          } else if (op == rt::CreateRoom::kOp) {
            createdPending = false;
            Notify([&](RealtimeListener& l) { l.OnCreateRoomFailed(code, m.message); });
          } else if (op == rt::JoinRandomOrCreate::kOp) {
            Notify([&](RealtimeListener& l) { l.OnJoinRandomFailed(code, m.message); });
          } else if (m.op == rt::JoinLobby::kOp && m.code == ErrorCode::WrongState && !inRoom) {
            // Already in the lobby on the service's side.
            inLobby = true;
            Notify([](RealtimeListener& l) { l.OnJoinedLobby(); });
          } else {
            engine::Log::Info("Realtime error " + std::string(ludo::protocol::ErrorName(m.code)) + " for " + m.op +
                              ": " + m.message);
            Notify([&](RealtimeListener& l) { l.OnRequestRefused(m.op, code, m.message); });
          }
        } else if constexpr (std::is_same_v<T, rt::Disconnected>) {
          HandleClosed(m.cause);
        }
      },
      *decoded);
}

void RealtimeNetClient::HandleClosed(const std::string& cause) {
  if (!channel) return;
  if (ResumeInstead(cause)) return;
  channel.reset();
  EndSession(cause);
}

void RealtimeNetClient::EndSession(const std::string& cause) {
  leaveWhenBack = Leave::No;
  channel.reset();
  channelId = 0;
  moving.reset();
  moveOrigin.clear();
  authenticated = inLobby = inRoom = createdPending = refereed = false;
  room = {};
  fixedMatchId.clear();
  seededMatchId.clear();
  localActor = 0;
  Notify([&](RealtimeListener& l) { l.OnDisconnected(cause); });
}

}  // namespace services::net
