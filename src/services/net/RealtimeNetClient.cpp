#include "services/net/RealtimeNetClient.h"

#include <algorithm>
#include <utility>

#include "engine/Log.h"
#include "protocol/RealtimeMessages.h"
#include "services/net/LinkRules.h"

namespace services::net {

namespace rt = ludo::protocol::realtime;
using ludo::protocol::ErrorCode;

// Searches in list order and gives null for an actor that is not in the room. The pointer leads
// into `players`, so it must not be kept across a join, a leave or a reset of the room.
const RoomMember* RoomState::Find(int actor) const {
  for (const auto& p : players)
    if (p.actorNumber == actor) return &p;
  return nullptr;
}

namespace {

RoomMember FromInfo(const rt::PlayerInfo& info) {
  return RoomMember{info.actor, info.nickname, info.userId, info.isInactive};
}

// An empty variant matches neither get_if and goes out as None, so an event without content still
// has a valid wire form.
ludo::protocol::EventContent ToWire(const EventContent& content) {
  if (auto* i = std::get_if<int32_t>(&content)) return ludo::protocol::EventContent::Int(*i);
  if (auto* t = std::get_if<std::string>(&content)) return ludo::protocol::EventContent::Text(*t);
  return ludo::protocol::EventContent::None();
}

// The reverse of ToWire: None becomes std::monostate, and so would a type value outside the three
// cases.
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

// The channel is closed and released while its transport still exists; only then is the transport
// destroyed.
RealtimeNetClient::~RealtimeNetClient() {
  if (channel) channel->Close();
  channel.reset();
  io.reset();
}

// A listener is held once however often it is added, so it hears each callback once. The pointer
// is not owned: a listener must remove itself before it is destroyed.
void RealtimeNetClient::AddListener(RealtimeListener* listener) {
  if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
}

void RealtimeNetClient::RemoveListener(RealtimeListener* listener) {
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

const char* ToString(RealtimeLinkState state) {
  switch (state) {
    case RealtimeLinkState::Closed:
      return "Closed";
    case RealtimeLinkState::Connecting:
      return "Connecting";
    case RealtimeLinkState::OnMaster:
      return "OnMaster";
    case RealtimeLinkState::InLobby:
      return "InLobby";
    case RealtimeLinkState::InRoom:
      return "InRoom";
    case RealtimeLinkState::Returning:
      return "Returning";
    case RealtimeLinkState::Moving:
      return "Moving";
  }
  return "?";
}

bool RealtimeNetClient::Allows(RealtimeLinkState from, RealtimeLinkState to) {
  using S = RealtimeLinkState;
  // Any connection may end, and a new sign-in may start from anywhere.
  if (to == S::Closed || to == S::Connecting || from == to) return true;
  switch (from) {
    case S::Closed:
      return false;
    case S::Connecting:
      return to == S::OnMaster;
    case S::OnMaster:
      return to == S::InLobby || to == S::InRoom || to == S::Moving;
    case S::InLobby:
      return to == S::OnMaster || to == S::InRoom || to == S::Moving;
    case S::InRoom:
      return to == S::OnMaster || to == S::Returning;
    case S::Returning:
      // Back at the seat, or out of the room (the old connection heard the leave answered).
      return to == S::InRoom || to == S::OnMaster;
    case S::Moving:
      // Signed in on the room's node, back where the request went out.
      return to == S::OnMaster || to == S::InLobby;
  }
  return false;
}

void RealtimeNetClient::Become(RealtimeLinkState next) {
  using S = RealtimeLinkState;
  if (next == state) return;
  if (!Allows(state, next)) {
    engine::Log::Warning(std::string("Realtime: no way from ") + ToString(state) + " to " + ToString(next));
    return;
  }
  const S from = state;
  state = next;
  if (from == S::Returning) {
    CloseAttempts();
    resume = Resume{};
  }
  if (from == S::Moving) move = PendingMove{};
  const bool leftRoom = (from == S::InRoom || from == S::Returning) && next != S::InRoom && next != S::Returning;
  if (leftRoom || next == S::Closed || next == S::Connecting) {
    leaveWhenBack = Leave::No;
    ForgetRoom();
  }
  if (next == S::Closed || next == S::Connecting) {
    createdPending = false;
    moveOrigin.clear();
  }
  if (next == S::Closed) {
    channel.reset();
    channelId = 0;
  }
}

void RealtimeNetClient::ForgetRoom() {
  room = {};
  refereed = false;
  fixedMatchId.clear();
  seededMatchId.clear();
  localActor = 0;
}

bool RealtimeNetClient::IsConnected() const {
  switch (state) {
    case RealtimeLinkState::OnMaster:
    case RealtimeLinkState::InLobby:
    case RealtimeLinkState::InRoom:
      return true;
    case RealtimeLinkState::Returning:
      return resume.signedIn;
    default:
      return false;
  }
}

bool RealtimeNetClient::InLobby() const {
  return state == RealtimeLinkState::InLobby || (state == RealtimeLinkState::Moving && move.fromLobby);
}

bool RealtimeNetClient::InRoom() const {
  return state == RealtimeLinkState::InRoom || state == RealtimeLinkState::Returning;
}

void RealtimeNetClient::ConnectWithToken(const std::string& userId, const std::string& token) {
  if (channel) channel->Close();
  // A new sign-in starts from nothing, whatever the last one left.
  Become(RealtimeLinkState::Closed);
  Become(RealtimeLinkState::Connecting);
  address = home;
  path = std::string(rt::kPath);
  sessionToken = token;
  Open(userId, token);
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
  if (state == RealtimeLinkState::Returning && !resume.adopted) {
    // The old connection spoke again. That shows only that the way down works: the return ends on
    // it once the service answers a ping sent on it (ProbeOldConnection).
    if (resume.probe) {
      auto decoded = rt::DecodeServerMessage(text);
      if (decoded)
        if (const auto* pong = std::get_if<rt::Pong>(&*decoded); pong && pong->t == *resume.probe) {
          if (resume.open.empty()) return BackOnOldConnection();
          return;  // a new connection is being seated: that one will be the connection
        }
    }
    ProbeOldConnection();
  }
  HandleText(text);
}

void RealtimeNetClient::Disconnect() {
  const bool resuming = state == RealtimeLinkState::Returning;
  if (channel) channel->Close();
  if (channel || resuming) EndSession(std::string(close_cause::kByClient));
}

void RealtimeNetClient::SendRequest(const std::string& text) {
  // While the seat is being taken back, what the board sends is for a match it no longer knows:
  // the snapshot that follows brings it back in step.
  if (state == RealtimeLinkState::Returning) return;
  if (channel) channel->Send(text);
}

void RealtimeNetClient::JoinLobby() {
  if (IsConnected()) SendRequest(rt::Encode(rt::Request{rt::JoinLobby{}}));
}

// `expected` and `expectedMaxPlayers` describe the room to look for, while `options` describes the
// one to create if the request leads to a new room. The two are sent separately, so a property
// wanted in both has to be given in both.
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

// The answer comes in two steps: CreatedRoom sets `createdPending`, and the JoinedRoom after it
// lets OnCreatedRoom run just before OnJoinedRoom.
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
  if (!InRoom()) return;
  if (state == RealtimeLinkState::Returning) {
    // The seat is being taken back: the leave goes as soon as it is (docs/ONLINE.md).
    leaveWhenBack = becomeInactive ? Leave::Inactive : Leave::ForGood;
    return;
  }
  rt::LeaveRoom leave;
  leave.inactive = becomeInactive;
  SendRequest(rt::Encode(rt::Request{leave}));
}

void RealtimeNetClient::RaiseEvent(uint8_t code, const EventContent& content, bool reliable) {
  if (!InRoom()) return;
  rt::RaiseEvent raise;
  raise.code = code;
  raise.content = ToWire(content);
  raise.reliable = reliable;
  SendRequest(rt::Encode(rt::Request{raise}));
  Notify([&](RealtimeListener& l) { l.OnOwnEvent(code, content); });
}

// Event and leave handlers draw from one counter, so a handle is unique across both maps. It still
// has to be removed with the method that matches its kind; the other one finds nothing to erase.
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

// Builds a new list in the stored order. Members marked inactive are included, and the result does
// not show that mark.
std::vector<RoomPlayer> RealtimeNetClient::PlayerList() const {
  std::vector<RoomPlayer> list;
  for (const auto& m : room.players) list.push_back(RoomPlayer{m.actorNumber, m.nickName});
  return list;
}

// Calls the handlers in the order they were added, since handles grow and the map is sorted by
// them. One added during the run waits for the next call. The arguments are passed on without
// forwarding because several handlers receive the same values.
template <class Map, class... Args>
static void CallHandlers(const Map& handlers, Args&&... args) {
  // Handlers may unsubscribe while running: walk the handles, not the map.
  std::vector<int> handles;
  for (const auto& [h, fn] : handlers) handles.push_back(h);
  for (int h : handles) {
    // Looked up again because an earlier handler may have erased this one. The function is then
    // copied, so a handler that removes itself does not destroy the code it is running.
    auto it = handlers.find(h);
    if (it == handlers.end()) continue;
    auto fn = it->second;
    fn(args...);
  }
}

void RealtimeNetClient::SetRoomOpen(bool open) {
  if (!InRoom()) return;
  if (!open) room.closePending = true;
  room.isOpen = open;
  rt::SetRoomFlags flags;
  flags.isOpen = open;
  SendRequest(rt::Encode(rt::Request{flags}));
}

void RealtimeNetClient::SetRoomVisible(bool visible) {
  if (!InRoom()) return;
  room.isVisible = visible;
  rt::SetRoomFlags flags;
  flags.isVisible = visible;
  SendRequest(rt::Encode(rt::Request{flags}));
}

void RealtimeNetClient::SetRoomProperties(const Properties& props) {
  if (!InRoom()) return;
  for (const auto& [k, v] : props) room.customProperties[k] = v;
  SendRequest(rt::Encode(rt::Request{rt::SetRoomProps{props}}));
}

void RealtimeNetClient::ContributeSeed(const std::string& matchId, const std::string& seedHex) {
  if (!InRoom()) return;
  SendRequest(rt::Encode(rt::Request{rt::ContributeSeed{matchId, seedHex}}));
}

void RealtimeNetClient::ResyncMatch(const std::string& matchId) {
  if (!InRoom()) return;
  SendRequest(rt::Encode(rt::Request{rt::ResyncMatch{matchId}}));
}

// The channel left by a move is released only after the transport has run its results. Move is
// called from inside that channel's text callback, and releasing it there could destroy the
// handler still running.
void RealtimeNetClient::Service() {
  if (io) io->Service();
  retired.reset();
}

void RealtimeNetClient::HandleText(const std::string& text) {
  // Nothing is heard after the session ended (the channels' callbacks are filtered already; a
  // text fed in by hand is not the session's either).
  if (state == RealtimeLinkState::Closed) return;
  auto decoded = rt::DecodeServerMessage(text);
  if (!decoded) {
    engine::Log::Warning("Realtime: unreadable message from the service: " + decoded.error().message);
    return;
  }
  std::visit([this](const auto& m) { Handle(m); }, *decoded);
}

void RealtimeNetClient::Handle(const rt::AuthOk& m) {
  nickName = m.nickname;
  if (channel)
    StartKeepAlive(*channel, m.idleTimeoutMs, [](std::int64_t t) { return rt::Encode(rt::Request{rt::Ping{t}}); });
  switch (state) {
    case RealtimeLinkState::Returning:
      resume.signedIn = true;  // taking the seat back: the session goes on as it was
      return;
    case RealtimeLinkState::Moving: {
      // On the room's node now: ask for the room there, as the first node said.
      PendingMove moved = move;
      Become(moved.fromLobby ? RealtimeLinkState::InLobby : RealtimeLinkState::OnMaster);
      moveOrigin = moved.origin;
      if (moved.rejoin)
        SendRequest(rt::Encode(rt::Request{rt::RejoinRoom{moved.room}}));
      else
        SendRequest(rt::Encode(rt::Request{rt::JoinRoom{moved.room}}));
      return;
    }
    case RealtimeLinkState::Connecting:
      Become(RealtimeLinkState::OnMaster);
      break;
    default:
      break;
  }
  Notify([](RealtimeListener& l) { l.OnConnectedToMaster(); });
}

void RealtimeNetClient::Handle(const rt::JoinedLobby&) {
  if (state != RealtimeLinkState::OnMaster && state != RealtimeLinkState::InLobby) return;
  Become(RealtimeLinkState::InLobby);
  Notify([](RealtimeListener& l) { l.OnJoinedLobby(); });
}

void RealtimeNetClient::Handle(const rt::LeftLobby&) {
  if (state != RealtimeLinkState::InLobby) return;
  Become(RealtimeLinkState::OnMaster);
  Notify([](RealtimeListener& l) { l.OnLeftLobby(); });
}

void RealtimeNetClient::Handle(const rt::CreatedRoom& m) {
  createdPending = true;
  room.name = m.name;
}

void RealtimeNetClient::Handle(const rt::MoveToNode& m) {
  if (state == RealtimeLinkState::Returning) return FailResume("the service sent the return to another node");
  if (state != RealtimeLinkState::OnMaster && state != RealtimeLinkState::InLobby) {
    engine::Log::Warning(std::string("Realtime: a move to another node while ") + ToString(state) + " is ignored");
    return;
  }
  auto target = ServerAddress::Parse(m.address);
  if (!target) {
    engine::Log::Warning("Realtime: the service named an unusable node address: " + m.address);
    return HandleClosed("MoveFailed");
  }
  // The old connection goes quietly: the listeners see the room joined, not a reconnect. It is
  // released after this message's callback returned.
  retired = std::move(channel);
  if (retired) retired->Close();
  const bool fromLobby = state == RealtimeLinkState::InLobby;
  Become(RealtimeLinkState::Moving);
  move = PendingMove{m.room, m.rejoin, m.op, fromLobby};
  address = *target;
  // Behind the cluster's one entry every node has the entry's address: the node's id picks it.
  path = std::string(rt::kPath);
  if (!m.node.empty()) path += "?node=" + m.node;
  Open(nickName, m.token);
}

void RealtimeNetClient::Handle(const rt::JoinedRoom& m) {
  if (state == RealtimeLinkState::Returning) return Rejoined(m);
  if (state != RealtimeLinkState::OnMaster && state != RealtimeLinkState::InLobby && state != RealtimeLinkState::InRoom)
    return;
  const bool wasInLobby = state == RealtimeLinkState::InLobby;
  const bool created = std::exchange(createdPending, false);
  moveOrigin.clear();
  ForgetRoom();
  room.name = m.room.name;
  room.isOpen = m.room.isOpen;
  room.isVisible = m.room.isVisible;
  room.maxPlayers = m.room.maxPlayers;
  room.customProperties = m.room.props;
  room.masterActor = m.room.master;
  for (const auto& p : m.room.players) room.players.push_back(FromInfo(p));
  localActor = m.actor;
  Become(RealtimeLinkState::InRoom);
  // Entering a room leaves the lobby, as the service's clients have always seen it.
  if (wasInLobby) Notify([](RealtimeListener& l) { l.OnLeftLobby(); });
  if (created) Notify([](RealtimeListener& l) { l.OnCreatedRoom(); });
  Notify([](RealtimeListener& l) { l.OnJoinedRoom(); });
}

void RealtimeNetClient::Rejoined(const rt::JoinedRoom& m) {
  if (m.room.name != resume.room) {
    engine::Log::Warning("Realtime: joined another room than the one being taken back: " + m.room.name);
    return;
  }
  // Back at the seat: the room is the same one, so the listeners see no join.
  room.players.clear();
  for (const auto& p : m.room.players) room.players.push_back(FromInfo(p));
  room.masterActor = m.room.master;
  room.isOpen = m.room.isOpen;
  room.isVisible = m.room.isVisible;
  localActor = m.actor;
  Become(RealtimeLinkState::InRoom);
  resumeEndedMs = io->NowMs();
  engine::Log::Info("Realtime: the seat is taken back on a new connection");
  if (leaveWhenBack != Leave::No) {
    // The player left meanwhile: the server learns it now, and the board is not rebuilt.
    LeaveRoom(leaveWhenBack == Leave::Inactive);
    Notify([](RealtimeListener& l) { l.OnConnectionRestored(false); });
    return;
  }
  Notify([](RealtimeListener& l) { l.OnConnectionRestored(true); });
}

void RealtimeNetClient::Handle(const rt::PlayerEntered& m) {
  RoomMember p = FromInfo(m.player);
  room.players.push_back(p);
  Notify([&](RealtimeListener& l) { l.OnPlayerEnteredRoom(p); });
}

void RealtimeNetClient::Handle(const rt::PlayerLeft& m) {
  RoomMember p{m.actor, m.nickname, m.nickname, m.isInactive};
  room.players.erase(std::remove_if(room.players.begin(), room.players.end(),
                                    [&](const RoomMember& q) { return q.actorNumber == m.actor; }),
                     room.players.end());
  Notify([&](RealtimeListener& l) { l.OnPlayerLeftRoom(p); });
  // In a refereed match a member that goes inactive keeps its seat: the server plays it and its
  // player may take it back (docs/REJOIN.md), so the board sees no departure. The seat leaves the
  // board when the member leaves for good.
  if (p.isInactive && refereed) return;
  const LeaveReason reason = m.reason == rt::PlayerLeft::kRemovedIdle   ? LeaveReason::Idle
                             : m.reason == rt::PlayerLeft::kRemovedAway ? LeaveReason::Away
                                                                        : LeaveReason::Left;
  CallHandlers(leaveHandlers, RoomPlayer{p.actorNumber, p.nickName, reason});
}

void RealtimeNetClient::Handle(const rt::MasterChanged& m) {
  room.masterActor = m.actor;
  RoomMember p{m.actor, m.nickname, m.nickname, false};
  Notify([&](RealtimeListener& l) { l.OnMasterClientSwitched(p); });
}

void RealtimeNetClient::Handle(const rt::RoomFlags& m) {
  room.isOpen = m.isOpen;
  room.isVisible = m.isVisible;
  // The service sends a room's joins before its close, so every player admitted is here now.
  if (!m.isOpen) room.closePending = false;
}

void RealtimeNetClient::Handle(const rt::RoomProps& m) {
  for (const auto& [k, v] : m.props) room.customProperties[k] = v;
  Notify([&](RealtimeListener& l) { l.OnRoomPropertiesUpdate(m.props); });
}

void RealtimeNetClient::Handle(const rt::Event& m) {
  if (m.code < 0 || m.code > 255) return;
  EventContent content = FromWire(m.content);
  Notify([&](RealtimeListener& l) { l.OnEvent(m.code, content, m.sender); });
  CallHandlers(eventHandlers, static_cast<uint8_t>(m.code), content, m.sender);
}

void RealtimeNetClient::Handle(const rt::LeftRoom&) {
  if (!InRoom()) return;
  if (state == RealtimeLinkState::Returning) resumeEndedMs = io->NowMs();
  Become(RealtimeLinkState::OnMaster);
  Notify([](RealtimeListener& l) { l.OnLeftRoom(); });
  // Back on the master server: the listeners join the lobby again from here.
  Notify([](RealtimeListener& l) { l.OnConnectedToMaster(); });
}

void RealtimeNetClient::Handle(const rt::Pong&) {
  // Keep-alives need no answer; a return's probe is looked at before (Heard).
}

void RealtimeNetClient::Handle(const rt::Disconnected& m) { HandleClosed(m.cause); }

void RealtimeNetClient::Handle(const rt::SeatsFixed& m) {
  refereed = true;
  ArmWatch();  // a refereed table's link is watched for silence
  // A seat taken back on a new connection hears the table's seats and seeds again.
  if (m.matchId == fixedMatchId) return;
  fixedMatchId = m.matchId;
  Notify([&](RealtimeListener& l) { l.OnSeatsFixed(m); });
}

void RealtimeNetClient::Handle(const rt::MatchSeeds& m) {
  if (m.matchId == seededMatchId) return;
  seededMatchId = m.matchId;
  Notify([&](RealtimeListener& l) { l.OnMatchSeeds(m); });
}

void RealtimeNetClient::Handle(const rt::MatchReveal& m) {
  Notify([&](RealtimeListener& l) { l.OnMatchReveal(m); });
}

void RealtimeNetClient::Handle(const rt::MatchSettled& m) {
  Notify([&](RealtimeListener& l) { l.OnMatchSettled(m); });
}

void RealtimeNetClient::Handle(const rt::ServerNotice& m) {
  Notify([&](RealtimeListener& l) { l.OnServerNotice(m); });
}

void RealtimeNetClient::Handle(const rt::SeatAway& m) {
  Notify([&](RealtimeListener& l) { l.OnSeatAway(m); });
}

void RealtimeNetClient::Handle(const rt::SeatHeld& m) {
  if (state == RealtimeLinkState::Returning) return;  // the seat is being taken back already
  Notify([&](RealtimeListener& l) { l.OnSeatHeld(m); });
}

void RealtimeNetClient::Handle(const rt::SeatLost& m) {
  Notify([&](RealtimeListener& l) { l.OnSeatLost(m); });
}

void RealtimeNetClient::Handle(const rt::MatchSnapshot& m) {
  Notify([&](RealtimeListener& l) { l.OnMatchSnapshot(m); });
}

void RealtimeNetClient::Handle(const rt::RoomLookup& m) {
  Notify([&](RealtimeListener& l) { l.OnRoomLookedUp(m); });
}

void RealtimeNetClient::Handle(const rt::ErrorMessage& m) {
  const int code = static_cast<int>(m.code);
  if (state == RealtimeLinkState::Returning && (m.op == rt::Auth::kOp || m.op == rt::RejoinRoom::kOp))
    return FailResume("the service refused it: " + m.message);
  if (state == RealtimeLinkState::Moving && m.op == rt::Auth::kOp) {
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
  } else if (m.op == rt::JoinLobby::kOp && m.code == ErrorCode::WrongState &&
             (state == RealtimeLinkState::OnMaster || state == RealtimeLinkState::InLobby)) {
    // Already in the lobby on the service's side.
    Become(RealtimeLinkState::InLobby);
    Notify([](RealtimeListener& l) { l.OnJoinedLobby(); });
  } else {
    engine::Log::Info("Realtime error " + std::string(ludo::protocol::ErrorName(m.code)) + " for " + m.op + ": " +
                      m.message);
    Notify([&](RealtimeListener& l) { l.OnRequestRefused(m.op, code, m.message); });
  }
}

void RealtimeNetClient::HandleClosed(const std::string& cause) {
  if (!channel) return;
  if (ResumeInstead(cause)) return;
  EndSession(cause);
}

void RealtimeNetClient::EndSession(const std::string& cause) {
  Become(RealtimeLinkState::Closed);
  Notify([&](RealtimeListener& l) { l.OnDisconnected(cause); });
}

}  // namespace services::net
