#include "server/realtime/Room.h"

#include <algorithm>

#include "core/Match.h"
#include "protocol/Limits.h"
#include "server/core/Crypto.h"
#include "server/realtime/RealtimeMetrics.h"
#include "server/referee/SeatTable.h"

namespace ludo::server {

namespace rt = protocol::realtime;

Room::Room(std::string name, const rt::RoomOptions& options, std::uint64_t sequence)
    : name_(std::move(name)),
      isOpen_(options.isOpen),
      isVisible_(options.isVisible),
      maxPlayers_(options.maxPlayers),
      props_(options.props),
      lobbyProps_(options.lobbyProps),
      sequence_(sequence) {}

// Close runs in the destructor's body, while members_ still exists, because ending a match sends
// its last finishes and the reveal through Broadcast. For a match that is already over it does
// nothing.
Room::~Room() {
  // A match whose last player left ends here: its places so far are settled and recorded.
  if (referee_) referee_->Close();
}

int Room::ActiveCount() const {
  return static_cast<int>(
      std::count_if(members_.begin(), members_.end(), [](const RoomMember& m) { return !m.inactive; }));
}

// Kept seats count as taken: a room for four with three players connected and one away is full and
// does not match. An expectedMaxPlayers of 0 or less accepts any size, while 2 refuses a room for
// four even with two seats free.
bool Room::Matches(const protocol::Properties& expected, int expectedMaxPlayers) const {
  if (!randomSearchable_ || !isOpen_ || !isVisible_ || IsFull()) return false;
  if (expectedMaxPlayers > 0 && maxPlayers_ != expectedMaxPlayers) return false;
  for (const auto& [key, value] : expected) {
    // Only lobby-visible properties can be matched on, as the lobby is all a searcher sees.
    if (std::find(lobbyProps_.begin(), lobbyProps_.end(), key) == lobbyProps_.end()) return false;
    auto it = props_.find(key);
    // The stored value must equal the filter's in type as well as content, so the integer 1 does
    // not match the text "1".
    if (it == props_.end() || it->second != value) return false;
  }
  return true;
}

// The pointer leads into members_, so it holds only until the next Add or a Leave that erases.
RoomMember* Room::FindByUser(const std::string& userId) {
  for (auto& m : members_)
    if (m.userId == userId) return &m;
  return nullptr;
}

// Numbers start at 1 and are not reused: a player who leaves for good and joins again gets a new
// one. That keeps 0 free to mean "no master" and "nobody excepted". Neither capacity nor a
// duplicate user is checked here, so the caller does that first.
RoomMember& Room::Add(const std::string& userId, std::shared_ptr<Connection> connection) {
  RoomMember m;
  m.actor = nextActor_++;
  m.userId = userId;
  m.connection = std::move(connection);
  members_.push_back(std::move(m));
  RoomMember& added = members_.back();
  if (master_ == 0) master_ = added.actor;
  rt::PlayerEntered entered{PlayerOf(added)};
  Broadcast(std::make_shared<const std::string>(rt::Encode(rt::ServerMessage{entered})), added.actor);
  return added;
}

// The member keeps its actor number, which is how the referee finds its seat again. A former
// master does not get the role back unless nobody holds it.
void Room::Reactivate(RoomMember& member, std::shared_ptr<Connection> connection) {
  member.inactive = false;
  member.connection = std::move(connection);
  if (master_ == 0) master_ = member.actor;
  rt::PlayerEntered entered{PlayerOf(member)};
  Broadcast(std::make_shared<const std::string>(rt::Encode(rt::ServerMessage{entered})), member.actor);
}

void Room::Leave(int actor, bool inactive, std::string_view reason) {
  auto it = std::find_if(members_.begin(), members_.end(), [actor](const RoomMember& m) { return m.actor == actor; });
  if (it == members_.end()) return;
  rt::PlayerLeft left{actor, it->userId, inactive, std::string(reason)};
  if (inactive) {
    it->inactive = true;
    it->connection.reset();
  } else {
    members_.erase(it);
  }
  Broadcast(std::make_shared<const std::string>(rt::Encode(rt::ServerMessage{left})), 0);
  if (referee_) referee_->OnLeft(actor, inactive);
  if (master_ == actor) {
    // The lowest active actor number takes over, as every member can work out for itself.
    master_ = 0;
    for (const auto& m : members_)
      if (!m.inactive && (master_ == 0 || m.actor < master_)) master_ = m.actor;
    if (master_ != 0) {
      std::string nick;
      for (const auto& m : members_)
        if (m.actor == master_) nick = m.userId;
      rt::MasterChanged changed{master_, nick};
      Broadcast(std::make_shared<const std::string>(rt::Encode(rt::ServerMessage{changed})), 0);
    }
  }
}

// KeepsSeat is asked before the member changes. OnDropped follows Leave, so the others hear that
// the player left before they hear that its seat is kept.
void Room::Drop(int actor) {
  if (referee_ && referee_->KeepsSeat(actor)) {
    Leave(actor, true);
    referee_->OnDropped(actor);
    return;
  }
  Leave(actor, false);
}

bool Room::Deserted() const { return ActiveCount() == 0 && !(referee_ && referee_->HoldsAwaySeats()); }

void Room::Expel(int actor, std::string_view reason) {
  // The member's own connection hears it too (the broadcast goes to every active member first).
  Leave(actor, false, reason);
  if (!Deserted() || services_ == nullptr || !services_->forgetIfEmpty) return;
  // The room cannot remove itself while its referee is calling: the removal runs next, under the lock.
  services_->scheduler->After(Scheduler::Millis(0), [services = services_, name = name_] {
    std::lock_guard guard(*services->lock);
    services->forgetIfEmpty(name);
  });
}

void Room::Broadcast(const std::shared_ptr<const std::string>& text, int exceptActor) {
  std::uint64_t sent = 0;
  for (auto& m : members_)
    if (!m.inactive && m.actor != exceptActor && m.connection) {
      m.connection->Send(text);
      ++sent;
    }
  realtime_metrics::MessagesOut().Add(sent);
}

void Room::SetFlags(std::optional<bool> open, std::optional<bool> visible, const RefereeServices* referee) {
  const bool closing = open && !*open && isOpen_;
  if (open) isOpen_ = *open;
  if (visible) isVisible_ = *visible;
  rt::RoomFlags flags{isOpen_, isVisible_};
  Broadcast(std::make_shared<const std::string>(rt::Encode(rt::ServerMessage{flags})), 0);
  if (!closing || referee_ || referee == nullptr) return;
  // The room closes for its match: the seats are fixed now, once, from the players admitted.
  auto terms = TermsOf(props_);
  if (!terms) return;
  std::vector<AdmittedPlayer> players;
  for (const auto& m : members_) players.push_back({m.actor, m.userId});
  auto seats = FixSeats(players, *terms, [](int lo, int hi) { return RandomInt(lo, hi); });
  if (seats.size() < static_cast<std::size_t>(core::Match::kMinSeats)) return;  // no match of one seat
  services_ = referee;
  referee_ = std::make_unique<Referee>(*this, *referee->scheduler, *referee->lock, *referee->settlement, referee->store,
                                       name_, *terms, std::move(seats), referee->settings);
  referee_->Start();
}

void Room::SendToMembers(const std::shared_ptr<const std::string>& text, int exceptActor) {
  Broadcast(text, exceptActor);
}

void Room::SendToMember(int actor, const std::shared_ptr<const std::string>& text) {
  for (auto& m : members_)
    if (m.actor == actor && !m.inactive && m.connection) m.connection->Send(text);
}

// The merge happens in a copy, so a refusal leaves the room as it was. With 15 properties,
// changing one and adding one gives 16 and passes; adding two gives 17 and is refused. Members are
// sent only the changed keys.
protocol::Result<protocol::Done> Room::SetProps(const protocol::Properties& changed) {
  protocol::Properties merged = props_;
  for (const auto& [k, v] : changed) merged[k] = v;
  if (merged.size() > protocol::kMaxRoomProperties)
    return protocol::MakeError(protocol::ErrorCode::LimitExceeded, "a room holds at most 16 properties");
  props_ = std::move(merged);
  rt::RoomProps update{changed};
  Broadcast(std::make_shared<const std::string>(rt::Encode(rt::ServerMessage{update})), 0);
  return protocol::Done{};
}

// The user id is passed twice, as a member carries no separate name.
rt::PlayerInfo Room::PlayerOf(const RoomMember& m) const {
  return rt::PlayerInfo{m.actor, m.userId, m.userId, m.inactive};
}

rt::RoomInfo Room::Info() const {
  rt::RoomInfo info;
  info.name = name_;
  info.isOpen = isOpen_;
  info.isVisible = isVisible_;
  info.maxPlayers = maxPlayers_;
  info.props = props_;
  info.lobbyProps = lobbyProps_;
  info.master = master_;
  for (const auto& m : members_) info.players.push_back(PlayerOf(m));
  return info;
}

}  // namespace ludo::server
