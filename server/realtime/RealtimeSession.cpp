#include "server/realtime/RealtimeSession.h"

#include <sodium.h>

#include <boost/json/serialize.hpp>

#include "protocol/Limits.h"
#include "server/core/Log.h"
#include "server/realtime/RealtimeMetrics.h"
#include "server/realtime/RealtimeService.h"
#include "server/realtime/RoomPermissions.h"

namespace ludo::server {

namespace rt = protocol::realtime;
using protocol::ErrorCode;

namespace {

/// The directory's name for a join-random filter: the same filter gives the same key on every node.
std::string MatchKey(const protocol::Properties& expected, int expectedMaxPlayers) {
  return std::to_string(expectedMaxPlayers) + "|" + boost::json::serialize(protocol::PropertiesToJson(expected));
}

/// The key is a secret of the install: only its hash is kept.
std::string DeviceKeyHash(const std::string& key) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr, 0);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace

RealtimeSession::RealtimeSession(RealtimeService& service, std::shared_ptr<Connection> connection)
    : service_(service),
      connection_(std::move(connection)),
      events_(service.events_.perMember, service.events_.floodLimit) {}

void RealtimeSession::Reply(const rt::ServerMessage& message) { connection_->Send(rt::Encode(message)); }

void RealtimeSession::Fail(ErrorCode code, std::string message, std::string_view op) {
  Reply(rt::ErrorMessage{code, std::move(message), std::string(op)});
}

void RealtimeSession::OnMessage(std::string_view text) {
  auto request = rt::DecodeRequest(text);
  if (!request) {
    // A malformed frame changes nothing; the connection stays usable.
    return Fail(request.error().code, request.error().message, "");
  }
  std::lock_guard lock(service_.mutex_);
  std::visit(
      [this](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (!std::is_same_v<T, rt::Auth> && !std::is_same_v<T, rt::Ping>) {
          if (state_ == RealtimeState::Connected)
            return Fail(ErrorCode::NotAuthenticated, "authenticate first", T::kOp);
        }
        Handle(m);
      },
      *request);
}

void RealtimeSession::ResumeFromHandshake() {
  auto resume = rt::ReadHandshakeResume([this](std::string_view name) { return connection_->Header(name); });
  if (!resume) return;
  resumeId_ = resume->resumeId;
  std::lock_guard lock(service_.mutex_);
  Handle(resume->auth);
  if (!resume->rejoinRoom.empty() && state_ != RealtimeState::Connected) Handle(rt::RejoinRoom{resume->rejoinRoom});
}

void RealtimeSession::OnClosed() {
  std::lock_guard lock(service_.mutex_);
  service_.RemoveSession(*this);
  DropFromRoom();
  --service_.connections_;
  connection_.reset();
}

void RealtimeSession::Replace() {
  LogInfo("realtime: a new connection of the same device replaces an open one of account " + userId_);
  service_.RemoveSession(*this);
  DropFromRoom();
  state_ = RealtimeState::Connected;  // whatever still arrives on it is refused
  connection_->Close("Replaced");
}

void RealtimeSession::SignedOut() {
  LogInfo("realtime: a password reset ends an open connection of account " + userId_);
  service_.RemoveSession(*this);
  DropFromRoom();
  state_ = RealtimeState::Connected;  // whatever still arrives on it is refused
  connection_->Close("SignedOut");
}

void RealtimeSession::DropFromRoom() {
  if (room_ != nullptr) {
    // A dropped connection, not a leave: a refereed seat is kept for its player's return.
    Room* room = room_;
    room_ = nullptr;
    // Whoever closed it (the device, the network, this server stopping or replacing it), a
    // closed connection is never a departure: only a leave gives a seat up.
    room->Drop(actor_);
    // A player who signs in again through another node learns of the kept seat there too.
    if (Referee* referee = room->referee(); referee != nullptr && service_.directory_ != nullptr)
      if (auto held = referee->HeldFor(userId_, room->name()))
        service_.directory_->SeatKept(userId_, {held->room, held->matchId, held->seat, held->graceMs});
    actor_ = 0;
    if (room->Deserted() || (service_.shuttingDown_ && room->ActiveCount() == 0))
      service_.rooms_.Remove(room->name());
    else
      service_.Listed(*room);
  }
}

void RealtimeSession::Handle(const rt::Auth& m) {
  if (state_ != RealtimeState::Connected) return Fail(ErrorCode::WrongState, "already authenticated", m.kOp);
  if (const int v = m.version.value_or(1); v < rt::kOldestProtocolVersion || v > rt::kProtocolVersion) {
    Fail(ErrorCode::UnsupportedVersion,
         "this game speaks version " + std::to_string(v) + " of the rooms protocol and this server versions " +
             std::to_string(rt::kOldestProtocolVersion) + " to " + std::to_string(rt::kProtocolVersion) + ": update " +
             (v > rt::kProtocolVersion ? "the server" : "the game"),
         m.kOp);
    connection_->Close("UnsupportedVersion");
    return;
  }
  // A page names its return in the frame (it cannot set the handshake's headers).
  if (resumeId_.empty() && m.resume) resumeId_ = *m.resume;
  auto subject = service_.revocations_ != nullptr
                     ? service_.revocations_->Check(service_.signer_, TokenKind::Realtime, m.token, NowUnix())
                     : service_.signer_.Verify(TokenKind::Realtime, m.token, NowUnix());
  if (!subject) return Fail(subject.error().code, subject.error().message, m.kOp);
  // The nickname and user id are the account's, whatever the client would like them to be.
  if ((m.username && *m.username != *subject) || (m.userId && *m.userId != *subject))
    return Fail(ErrorCode::NicknameClaim, "the user id must be the signed-in account's id", m.kOp);
  const std::string keyHash = m.deviceKey && !m.deviceKey->empty() ? DeviceKeyHash(*m.deviceKey) : std::string();
  // Of the connections a device sent out to come back, the first one takes the seat.
  if (!resumeId_.empty() && !keyHash.empty() && service_.Returned(*subject, keyHash, resumeId_))
    return Fail(ErrorCode::WrongState, "another connection of this device came back first", m.kOp);
  // Its old connection has just been answered on its return's probe: the device is back on that
  // one, and seating this connection would take the seat from it again.
  if (!resumeId_.empty() && !keyHash.empty() && service_.ProbedLately(*subject, keyHash))
    return Fail(ErrorCode::WrongState, "this device is back on its old connection", m.kOp);
  // A few devices' worth of connections per account. A new connection of a device replaces that
  // device's old one (below); past the cap any other is refused, and the open ones stay.
  if (!service_.HasRoomFor(*subject, keyHash)) {
    Fail(ErrorCode::LimitExceeded,
         "this account has " + std::to_string(service_.sessionLimits_.socketsPerAccount) +
             " connections open already; sign out on another device and try again",
         m.kOp);
    connection_->Close("TooManyConnections");
    return;
  }
  userId_ = *subject;
  state_ = RealtimeState::Authenticated;
  connection_->MarkAuthenticated();
  // The same install on a new link: its old connection (silent, its close not yet seen) is
  // dropped now, so a seat it held is kept for this one and told below.
  deviceKeyHash_ = keyHash;
  service_.AddSession(*this);
  Reply(rt::AuthOk{userId_, userId_, service_.idleTimeoutMs_});
  // An account whose connection dropped mid-match learns where its kept seat is.
  bool told = false;
  service_.rooms_.ForEach([this, &told](Room& room) {
    if (Referee* referee = room.referee())
      if (auto held = referee->HeldFor(userId_, room.name())) {
        Reply(*held);
        told = true;
      }
  });
  // Or on another node: rejoinRoom then moves the connection there.
  if (!told && service_.directory_ != nullptr)
    if (auto kept = service_.directory_->KeptSeatOf(userId_)) {
      Reply(rt::SeatHeld{kept->room, kept->matchId, kept->seat, kept->graceMs});
      told = true;
    }
  // A seat given up while the device was away is told once: here on a sign-in, or with the refusal
  // of the return a handshake carries (or of a rejoinRoom sent on a seatHeld that came too late).
  if (!told && resumeId_.empty() && service_.referee_)
    if (auto lost = service_.seatLosses_.Take(userId_, service_.referee_->scheduler->Now())) Reply(*lost);
}

void RealtimeSession::Handle(const rt::JoinLobby& m) {
  if (state_ != RealtimeState::Authenticated) return Fail(ErrorCode::WrongState, "not on the master server", m.kOp);
  state_ = RealtimeState::InLobby;
  Reply(rt::JoinedLobby{});
}

void RealtimeSession::Handle(const rt::LeaveLobby& m) {
  if (state_ != RealtimeState::InLobby) return Fail(ErrorCode::WrongState, "not in the lobby", m.kOp);
  state_ = RealtimeState::Authenticated;
  Reply(rt::LeftLobby{});
}

bool RealtimeSession::CanUseRooms(std::string_view op) {
  if (state_ == RealtimeState::InRoom) {
    Fail(ErrorCode::AlreadyInRoom, "leave the current room first", op);
    return false;
  }
  return true;
}

void RealtimeSession::Enter(Room& room, bool created) {
  RoomMember* existing = room.FindByUser(userId_);
  if (existing != nullptr) {
    room.Reactivate(*existing, connection_);
    actor_ = existing->actor;
    if (service_.directory_ != nullptr) service_.directory_->SeatReturned(userId_);
  } else {
    actor_ = room.Add(userId_, connection_).actor;
  }
  room_ = &room;
  state_ = RealtimeState::InRoom;
  service_.Listed(room);
  if (created) Reply(rt::CreatedRoom{room.name()});
  Reply(rt::JoinedRoom{room.Info(), actor_});
  // A player back at a table whose seats are fixed learns them (and the dice's seeds) again.
  if (Referee* referee = room.referee()) referee->Rejoined(actor_);
}

bool RealtimeSession::TakesNewTables(std::string_view op) {
  if (service_.refusingTables_.empty()) return true;
  Fail(ErrorCode::Draining, service_.refusingTables_, op);
  return false;
}

void RealtimeSession::Handle(const rt::JoinRandomOrCreate& m) {
  if (!CanUseRooms(m.kOp)) return;
  // A draining node of a cluster still finds its players a table: on another node.
  const bool draining = !service_.refusingTables_.empty();
  if (draining && service_.directory_ == nullptr && !TakesNewTables(m.kOp)) return;
  const std::string key = MatchKey(m.expected, m.expectedMaxPlayers);
  rt::RoomOptions options;
  const protocol::Properties& expected = m.expected;
  if (m.options) {
    options = *m.options;
    for (const auto& [k, v] : expected) options.props.emplace(k, v);
  } else {
    // No options: the room carries the filter as its lobby-visible properties so that later
    // searches with the same filter find it.
    options.props = expected;
    for (const auto& [k, v] : expected) options.lobbyProps.push_back(k);
    options.maxPlayers = m.expectedMaxPlayers > 0 ? m.expectedMaxPlayers : protocol::kMaxPlayersPerRoom;
  }
  protocol::Result<protocol::Done> valid = protocol::Done{};
  if (options.props.size() > protocol::kMaxRoomProperties)
    valid = protocol::MakeError(ErrorCode::LimitExceeded, "too many room properties");
  else
    valid = RoomPermissions::CheckNewRoom(options.props, options.maxPlayers);
  std::string name = m.roomName ? *m.roomName : service_.rooms_.NewRoomName();

  if (RoomDirectory* directory = service_.directory_) {
    // The whole cluster's tables in one step: the fullest one anywhere, else a new one on the
    // node that holds the fewest rooms.
    auto placed = directory->PlaceRandom(key, userId_, name, options.maxPlayers,
                                         rt::Encode(rt::Request{rt::CreateRoom{name, options}}), valid.ok());
    if (placed && *placed) {
      const RandomPlacement& p = **placed;
      if (!p.here) return MoveTo(p.room, false, m.kOp);
      if (!draining && SeatAtPlaced(p, m, options, key)) return;
    } else if (!placed) {
      LogWarning("cluster: join-random stays on this node: " + placed.error().message);
    }
  }
  if (draining && !TakesNewTables(m.kOp)) return;
  if (Room* room = service_.rooms_.FindRandom(m.expected, m.expectedMaxPlayers, m.matchMode);
      room != nullptr && room->FindByUser(userId_) == nullptr && TakeSeat(*room)) {
    return Enter(*room, false);
  }
  if (!valid) return Fail(valid.error().code, valid.error().message, m.kOp);
  Room* room = service_.rooms_.Create(name, options);
  if (room == nullptr) return Fail(ErrorCode::RoomNameTaken, "a room with this name exists", m.kOp);
  // Only the rooms that random matchmaking made are found by it; named (private) rooms never are.
  room->SetRandomSearchable(true);
  room->SetMatchKey(key);
  // Without the directory the table is still played here; the heartbeat lists it when it is back.
  if (!Claim(*room, m.kOp, /*required=*/false)) return;
  Enter(*room, true);
}

bool RealtimeSession::SeatAtPlaced(const RandomPlacement& placed, const rt::JoinRandomOrCreate& m,
                                   const rt::RoomOptions& options, const std::string& key) {
  Room* room = service_.rooms_.Find(placed.room.name);
  bool created = false;
  if (room == nullptr && placed.made) {
    // Listed for this node in the step that placed it: made here now.
    room = service_.rooms_.Create(placed.room.name, options);
    if (room == nullptr) return false;
    room->SetRandomSearchable(true);
    room->SetMatchKey(key);
    created = true;
  } else if (room == nullptr) {
    room = MakePlaced(placed.room.name);
    created = room != nullptr;
  } else if (!room->Matches(m.expected, m.expectedMaxPlayers) || room->FindByUser(userId_) != nullptr) {
    // Closed, filled or joined since the directory last heard of it: this node looks again itself.
    return false;
  }
  if (room == nullptr || !TakeSeat(*room)) return false;
  Enter(*room, created);
  return true;
}

Room* RealtimeSession::MakePlaced(const std::string& name) {
  RoomDirectory* directory = service_.directory_;
  if (directory == nullptr) return nullptr;
  auto placed = directory->TakePlaced(name);
  if (!placed || !*placed) return nullptr;
  auto request = rt::DecodeRequest((*placed)->createRoom);
  const auto* create = request ? std::get_if<rt::CreateRoom>(&*request) : nullptr;
  if (create == nullptr || create->name != name) {
    LogWarning("cluster: table " + name + " was listed for this node with unreadable options");
    return nullptr;
  }
  Room* room = service_.rooms_.Create(name, create->options);
  if (room == nullptr) return nullptr;
  room->SetRandomSearchable(true);
  room->SetMatchKey((*placed)->matchKey);
  return room;
}

bool RealtimeSession::TakeSeat(Room& room) {
  RoomDirectory* directory = service_.directory_;
  if (directory == nullptr) return true;
  auto seat = directory->TakeSeat(room.name(), userId_);
  // Unreachable: this node's own room goes on with the seats it counts itself.
  return seat || seat.error().code == ErrorCode::ServiceUnavailable;
}

bool RealtimeSession::Claim(Room& room, std::string_view op, bool required) {
  RoomDirectory* directory = service_.directory_;
  if (directory == nullptr) return true;
  auto claimed = directory->Claim(RealtimeService::EntryOf(room));
  if (claimed || (!required && claimed.error().code == ErrorCode::ServiceUnavailable)) return true;
  service_.rooms_.Remove(room.name());
  Fail(claimed.error().code,
       claimed.error().code == ErrorCode::ServiceUnavailable
           ? "a private room cannot be made while the cluster's directory is unreachable; try again shortly"
           : claimed.error().message,
       op);
  return false;
}

void RealtimeSession::MoveTo(const RemoteRoom& remote, bool rejoin, std::string_view op) {
  Reply(rt::MoveToNode{remote.name, remote.address, service_.directory_->MoveToken(userId_), rejoin, std::string(op),
                       remote.node});
}

bool RealtimeSession::FoundElsewhere(const std::string& name, bool reserve, std::string_view op) {
  RoomDirectory* directory = service_.directory_;
  if (directory == nullptr) return false;
  auto remote = directory->FindNamed(name, userId_, reserve);
  if (remote) {
    MoveTo(*remote, !reserve, op);
    return true;
  }
  if (remote.error().code == ErrorCode::RoomNotFound) return false;
  Fail(remote.error().code,
       remote.error().code == ErrorCode::ServiceUnavailable
           ? "the room may be on another node and the cluster's directory is unreachable; try again shortly"
           : remote.error().message,
       op);
  return true;
}

void RealtimeSession::Handle(const rt::CreateRoom& m) {
  if (!CanUseRooms(m.kOp) || !TakesNewTables(m.kOp)) return;
  if (auto valid = RoomPermissions::CheckNewRoom(m.options.props, m.options.maxPlayers); !valid)
    return Fail(valid.error().code, valid.error().message, m.kOp);
  Room* room = service_.rooms_.Create(m.name, m.options);
  if (room == nullptr) return Fail(ErrorCode::RoomNameTaken, "a room with this name exists", m.kOp);
  // A room's name is one in the whole cluster, so a code finds one room whichever node holds it.
  if (!Claim(*room, m.kOp, /*required=*/true)) return;
  Enter(*room, true);
}

void RealtimeSession::Handle(const rt::JoinRoom& m) {
  if (!CanUseRooms(m.kOp)) return;
  Room* room = service_.rooms_.Find(m.name);
  bool created = false;
  // A table another node's join-random listed here: its first player makes it.
  if (room == nullptr && (room = MakePlaced(m.name)) != nullptr) created = true;
  if (room == nullptr && FoundElsewhere(m.name, true, m.kOp)) return;
  if (room == nullptr) return Fail(ErrorCode::RoomNotFound, "no room with this name", m.kOp);
  RoomMember* member = room->FindByUser(userId_);
  if (member != nullptr && !member->inactive)
    return Fail(ErrorCode::AlreadyInRoom, "this account is already in the room", m.kOp);
  if (member == nullptr && !TakesNewTables(m.kOp)) return;
  if (member == nullptr) {
    if (!room->isOpen()) return Fail(ErrorCode::RoomClosed, "the room is closed", m.kOp);
    if (room->IsFull()) return Fail(ErrorCode::RoomFull, "the room is full", m.kOp);
    // Seats held for players on their way from other nodes count too.
    if (!TakeSeat(*room)) return Fail(ErrorCode::RoomFull, "the room is full", m.kOp);
  }
  Enter(*room, created);
}

void RealtimeSession::Handle(const rt::LookupRoom& m) {
  rt::RoomLookup answer;
  answer.name = m.name;
  if (Room* room = service_.rooms_.Find(m.name)) {
    // A code names a private room only; a public table's name leads nowhere by code.
    auto terms = TermsOf(room->props());
    if (terms && terms->isPrivate) {
      answer.stake = terms->stake;
      answer.players = room->MemberCount();
      answer.maxPlayers = room->maxPlayers();
      answer.status = !room->isOpen()  ? rt::RoomLookupStatus::Closed
                      : room->IsFull() ? rt::RoomLookupStatus::Full
                                       : rt::RoomLookupStatus::Open;
    }
    return Reply(answer);
  }
  if (RoomDirectory* directory = service_.directory_) {
    // Another node's room, asked without a reservation: its node publishes a private room's stake
    // and seats with every heartbeat; the join on that node checks them again.
    auto remote = directory->FindNamed(m.name, userId_, /*reserve=*/false);
    if (remote && remote->stake >= 0) {
      answer.stake = remote->stake;
      answer.players = remote->members;
      answer.maxPlayers = remote->maxPlayers;
      answer.status = !remote->joinable                       ? rt::RoomLookupStatus::Closed
                      : remote->members >= remote->maxPlayers ? rt::RoomLookupStatus::Full
                                                              : rt::RoomLookupStatus::Open;
    } else if (remote)
      answer.status = rt::RoomLookupStatus::NotFound;  // a public table's name leads nowhere by code
    else if (remote.error().code == ErrorCode::RoomFull)
      answer.status = rt::RoomLookupStatus::Full;
    else if (remote.error().code == ErrorCode::RoomClosed)
      answer.status = rt::RoomLookupStatus::Closed;
    else if (remote.error().code != ErrorCode::RoomNotFound)
      return Fail(remote.error().code,
                  "the room may be on another node and the cluster's directory is unreachable; try again shortly",
                  m.kOp);
  }
  Reply(answer);
}

void RealtimeSession::Handle(const rt::RejoinRoom& m) {
  if (!CanUseRooms(m.kOp)) return;
  Room* room = service_.rooms_.Find(m.name);
  if (room == nullptr && FoundElsewhere(m.name, false, m.kOp)) return;
  RoomMember* member = room != nullptr ? room->FindByUser(userId_) : nullptr;
  if (member == nullptr || !member->inactive) {
    // The seat went while the device was on its way back: it hears what became of it first.
    if (service_.referee_)
      if (auto lost = service_.seatLosses_.Take(userId_, service_.referee_->scheduler->Now())) Reply(*lost);
    if (room == nullptr) return Fail(ErrorCode::RoomNotFound, "no room with this name", m.kOp);
    return Fail(ErrorCode::WrongState, "not an inactive member of this room", m.kOp);
  }
  Enter(*room, false);
}

void RealtimeSession::LeaveCurrentRoom(bool inactive) {
  Room* room = room_;
  room_ = nullptr;
  int actor = actor_;
  actor_ = 0;
  room->Leave(actor, inactive);
  if (room->Deserted())
    service_.rooms_.Remove(room->name());
  else
    service_.Listed(*room);
}

void RealtimeSession::Handle(const rt::LeaveRoom& m) {
  if (state_ != RealtimeState::InRoom) return Fail(ErrorCode::NotInRoom, "not in a room", m.kOp);
  LeaveCurrentRoom(m.inactive);
  // Back on the master server; the client joins the lobby again if it wants to.
  state_ = RealtimeState::Authenticated;
  Reply(rt::LeftRoom{});
}

bool RealtimeSession::AdmitEvent(const rt::RaiseEvent& m) {
  Millis retry{0};
  switch (events_.Admit(service_.clock_(), &retry)) {
    case EventThrottle::Verdict::Relay:
      return true;
    case EventThrottle::Verdict::Refuse:
      realtime_metrics::EventsRefusedRate().Add();
      Reply(rt::ErrorMessage{ErrorCode::RateLimited, "too many events; this one was not relayed", std::string(m.kOp),
                             retry.count()});
      return false;
    case EventThrottle::Verdict::Disconnect:
      realtime_metrics::EventsRefusedFlood().Add();
      LogInfo("connection closed: event flood from account " + userId_);
      connection_->Close("EventFlood");
      return false;
  }
  return false;
}

void RealtimeSession::Handle(const rt::RaiseEvent& m) {
  realtime_metrics::EventsIn().Add();
  metrics::ScopedTimer timed(realtime_metrics::RelayLatency());
  if (state_ != RealtimeState::InRoom) {
    realtime_metrics::EventsRefusedNoRoom().Add();
    return Fail(ErrorCode::NotInRoom, "events need a room", m.kOp);
  }
  if (!AdmitEvent(m)) return;
  // A refereed match checks the event first: it relays, answers or refuses it itself.
  if (Referee* referee = room_->referee()) {
    if (referee->OnEvent(actor_, m.code, m.content) == EventVerdict::Refused)
      realtime_metrics::EventsRefusedReferee().Add();
    return;
  }
  rt::Event event{m.code, m.content, actor_};
  room_->Broadcast(std::make_shared<const std::string>(rt::Encode(rt::ServerMessage{event})), actor_);
}

void RealtimeSession::Handle(const rt::ContributeSeed& m) {
  if (state_ != RealtimeState::InRoom) return Fail(ErrorCode::NotInRoom, "seeds need a room", m.kOp);
  Referee* referee = room_->referee();
  if (referee == nullptr)
    return Fail(ErrorCode::WrongState, "this room's seats are not fixed yet: send the seed after \"seats\"", m.kOp);
  referee->OnSeed(actor_, m);
}

void RealtimeSession::Handle(const rt::ResyncMatch& m) {
  if (state_ != RealtimeState::InRoom) return Fail(ErrorCode::NotInRoom, "a match is resent only at its table", m.kOp);
  Referee* referee = room_->referee();
  if (referee == nullptr)
    return Fail(ErrorCode::WrongState, "this room's match has not started: there is nothing to resend yet", m.kOp);
  // Each answer is the whole match: a seat gets a few a second, and a refused one costs nothing.
  Millis retry{0};
  if (!service_.TakeResync(userId_, room_->name(), &retry))
    return Reply(rt::ErrorMessage{ErrorCode::RateLimited, "the match was resent just now; wait before asking again",
                                  std::string(m.kOp), retry.count()});
  if (std::string refusal = referee->Resync(actor_, m.matchId); !refusal.empty())
    return Fail(ErrorCode::WrongState, refusal, m.kOp);
}

void RealtimeSession::Handle(const rt::SetRoomFlags& m) {
  if (state_ != RealtimeState::InRoom) return Fail(ErrorCode::NotInRoom, "not in a room", m.kOp);
  switch (RoomPermissions::CheckFlags(*room_, actor_, m.isOpen, m.isVisible)) {
    case RoomPermissions::FlagVerdict::Apply:
      if (auto closes = RoomPermissions::CheckClose(*room_, m.isOpen, service_.referee_.has_value()); !closes)
        return Fail(closes.error().code, closes.error().message, m.kOp);
      room_->SetFlags(m.isOpen, m.isVisible, service_.referee_ ? &*service_.referee_ : nullptr);
      return service_.Listed(*room_);
    case RoomPermissions::FlagVerdict::Ignore:
      return;
    case RoomPermissions::FlagVerdict::Refuse:
      return Fail(ErrorCode::Forbidden, "only the room's master opens or closes it", m.kOp);
  }
}

void RealtimeSession::Handle(const rt::SetRoomProps& m) {
  if (state_ != RealtimeState::InRoom) return Fail(ErrorCode::NotInRoom, "not in a room", m.kOp);
  if (auto allowed = RoomPermissions::CheckProps(*room_, actor_, m.props); !allowed)
    return Fail(allowed.error().code, allowed.error().message, m.kOp);
  auto r = room_->SetProps(m.props);
  if (!r) Fail(r.error().code, r.error().message, m.kOp);
}

void RealtimeSession::Handle(const rt::Ping& m) {
  if (m.t < 0) probedAt_ = service_.clock_();
  Reply(rt::Pong{m.t});
}

}  // namespace ludo::server
