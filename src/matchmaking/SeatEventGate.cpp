#include "matchmaking/SeatEventGate.h"

#include <algorithm>

#include "engine/Log.h"
#include "protocol/events/MatchEvents.h"

namespace matchmaking {

namespace {

namespace events = ludo::protocol;
constexpr uint8_t kDiceRoll = events::DiceRollEvent::kCode;
constexpr uint8_t kPawnMove = events::PawnMoveEvent::kCode;
constexpr uint8_t kNextPlayerTurn = events::NextPlayerTurnEvent::kCode;
constexpr uint8_t kFinishedGame = events::FinishedGameEvent::kCode;

}  // namespace

SeatEventGate::SeatEventGate(services::RealtimeClient& inner, BoardView view) : inner(inner), view(std::move(view)) {
  innerHandle = inner.AddEventHandler([this](uint8_t code, const services::EventContent& content, int sender) {
    Arrive(Held{code, content, sender, std::nullopt});
  });
  innerLeaveHandle = inner.AddLeaveHandler([this](const services::RoomPlayer& player) {
    Arrive(Held{0, std::monostate{}, player.actorNumber, player});
  });
}

SeatEventGate::~SeatEventGate() {
  inner.RemoveEventHandler(innerHandle);
  inner.RemoveLeaveHandler(innerLeaveHandle);
}

std::vector<services::RoomPlayer> SeatEventGate::PlayerList() const {
  auto list = inner.PlayerList();
  for (const auto& h : held)
    if (h.leaver) list.push_back(*h.leaver);
  return list;
}

int SeatEventGate::AddLeaveHandler(LeaveHandler handler) {
  int handle = nextHandle++;
  leaveHandlers.emplace(handle, std::move(handler));
  return handle;
}

int SeatEventGate::AddEventHandler(EventHandler handler) {
  int handle = nextHandle++;
  handlers.emplace(handle, std::move(handler));
  return handle;
}

void SeatEventGate::RemoveEventHandler(int handle) { handlers.erase(handle); }

void SeatEventGate::RaiseEvent(uint8_t code, const services::EventContent& content, bool reliable) {
  if (int seat = SeatOf(code, content); seat >= 0)
    engine::Log::Info("Turn event " + std::to_string(code) + " of seat " + std::to_string(seat) + " sent");
  inner.RaiseEvent(code, content, reliable);
}

void SeatEventGate::LeaveRoom(bool becomeInactive) {
  held.clear();
  inner.LeaveRoom(becomeInactive);
}

int SeatEventGate::SeatOf(uint8_t code, const services::EventContent& content) {
  using namespace ludo::protocol;
  if (code == kNextPlayerTurn) {
    if (auto* v = std::get_if<int32_t>(&content)) return *v;
    return -1;
  }
  if (code == kDiceRoll) {
    auto roll = DiceRollEvent::Parse(content);
    return roll ? roll->seat : -1;
  }
  if (code == kPawnMove) {
    auto move = PawnMoveEvent::Parse(content);
    return move ? move->seat : -1;
  }
  return -1;
}

bool SeatEventGate::WellFormed(uint8_t code, const services::EventContent& content) {
  using namespace ludo::protocol;
  auto within = [](int v, int low, int high) { return v >= low && v <= high; };
  if (code == kNextPlayerTurn) return std::holds_alternative<int32_t>(content);
  if (code == kDiceRoll) {
    auto roll = DiceRollEvent::Parse(content);
    return roll && within(roll->value, 1, 6);
  }
  if (code == kPawnMove) {
    auto move = PawnMoveEvent::Parse(content);
    return move && within(move->pawn, 0, 3) && within(move->value, 1, 6);
  }
  return std::holds_alternative<std::string>(content);
}

bool SeatEventGate::Ready(const Held& e) const {
  if (holdAll) return false;
  if (e.leaver) {
    // A player who finished on its own device and then left: the table here may still be playing
    // out the bot turns before that finish applies; taking the seat out first would lose its place.
    const std::string& id = e.leaver->nickName;
    bool running = view.matchRunning && view.matchRunning();
    return !(running && finishedSenders.count(id) && view.placed && !view.placed(id));
  }
  // A refereed match's finish waits for the board too: a device back at its kept seat hears the
  // match go on before its board is rebuilt, and a place told to no board would be lost.
  if (e.code == kFinishedGame && Refereed() && view.seatId && view.seatId(0).empty()) return false;
  int seat = SeatOf(e.code, e.content);
  if (seat < 0) return true;  // not a turn event, or one the board will refuse anyway
  // An event the board refuses whenever it comes goes out at once: holding it for its seat's turn
  // would only hold the sender's later events and departure behind it. So do a malformed one, one
  // for a seat that nobody holds, and one naming a seat that is not its sender's.
  if (!WellFormed(e.code, e.content)) return true;
  if (view.seatId) {
    std::string owner = view.seatId(seat);
    bool seated = !view.seatId(0).empty();  // the match has its seats once the first one is held
    if (owner.empty() && seated) return true;
    if (!owner.empty() && !SpeaksFor(e.sender, owner)) return true;
  }
  return view.readyFor && view.readyFor(e.code, seat);
}

bool SeatEventGate::Stranded(const Held& e) const {
  if (e.leaver || !view.waitsForInput) return false;
  bool departed =
      std::any_of(held.begin(), held.end(), [&](const Held& h) { return h.leaver && h.sender == e.sender; });
  if (!departed) return false;
  int seat = SeatOf(e.code, e.content);
  return seat >= 0 && view.waitsForInput(seat) && !Ready(e);
}

int SeatEventGate::QueueOf(const Held& e) const {
  constexpr int kTableQueue = -1;  // no actor has this number
  if (!e.leaver && Refereed() && (e.code == kFinishedGame || SeatOf(e.code, e.content) >= 0)) return kTableQueue;
  return e.sender;
}

void SeatEventGate::Arrive(Held e) {
  bool senderWaiting = false;
  const int queue = QueueOf(e);
  for (const auto& h : held) senderWaiting = senderWaiting || QueueOf(h) == queue || h.sender == e.sender;
  if (!senderWaiting && Ready(e)) {
    Deliver(e);
    return;
  }
  held.push_back(std::move(e));
}

void SeatEventGate::Release() {
  // Walk in arrival order; an event goes out when it is ready and no earlier event of its sender
  // still waits. Delivering may start the next turn, so look again after each one.
  bool progress = true;
  bool delivered = false;
  while (progress) {
    progress = false;
    std::map<int, bool> blocked;
    for (auto it = held.begin(); it != held.end(); ++it) {
      if (blocked[QueueOf(*it)] || blocked[it->sender]) continue;
      if (Stranded(*it)) {
        // Holding it would hold the player's departure behind it for ever and stall the match.
        engine::Log::Info("Turn event " + std::to_string(it->code) + " of a departed player dropped");
        held.erase(it);
        progress = true;
        break;
      }
      if (!Ready(*it)) {
        blocked[it->sender] = true;
        blocked[QueueOf(*it)] = true;
        continue;
      }
      Held e = std::move(*it);
      held.erase(it);
      Deliver(e);
      progress = delivered = true;
      break;
    }
  }
  // Stalled: events wait, none went out, and the board is not busy (no roll or walk under way)
  // but waits for the seat whose turn it shows.
  bool idle = false;
  if (!held.empty() && !delivered && !holdAll && view.waitsForInput)
    for (int seat = 0; seat < 4 && !idle; ++seat) idle = view.waitsForInput(seat);
  stalledFrames = idle ? stalledFrames + 1 : 0;
  waitingFrames = !held.empty() && !delivered && !holdAll ? waitingFrames + 1 : 0;
}

void SeatEventGate::Deliver(const Held& e) {
  if (e.code == kFinishedGame)
    if (auto* text = std::get_if<std::string>(&e.content))
      if (SpeaksFor(e.sender, *text)) finishedSenders.insert(*text);
  if (e.leaver) {
    std::vector<int> handles;
    for (const auto& [h, fn] : leaveHandlers) handles.push_back(h);
    for (int h : handles) {
      auto it = leaveHandlers.find(h);
      if (it == leaveHandlers.end()) continue;
      auto fn = it->second;
      fn(*e.leaver);
    }
    return;
  }
  if (int seat = SeatOf(e.code, e.content); seat >= 0)
    engine::Log::Info("Turn event " + std::to_string(e.code) + " of seat " + std::to_string(seat) + " applied");
  std::vector<int> handles;
  for (const auto& [h, fn] : handlers) handles.push_back(h);
  for (int h : handles) {
    auto it = handlers.find(h);
    if (it == handlers.end()) continue;
    auto fn = it->second;
    fn(e.code, e.content, e.sender);
  }
}

}  // namespace matchmaking
