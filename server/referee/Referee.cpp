#include "server/referee/Referee.h"

#include <chrono>

#include "core/StepLog.h"
#include "protocol/RealtimeMessages.h"
#include "protocol/events/MatchEvents.h"
#include "server/core/Log.h"

namespace ludo::server {

namespace rt = protocol::realtime;
using protocol::EventContent;
using Millis = Scheduler::Millis;

namespace {

// Event codes of the match (the board's and the table's).
constexpr int kDiceRoll = protocol::DiceRollEvent::kCode;
constexpr int kPawnMove = protocol::PawnMoveEvent::kCode;
constexpr int kPawnRemove = protocol::PawnRemoveEvent::kCode;
constexpr int kNextPlayerTurn = protocol::NextPlayerTurnEvent::kCode;
constexpr int kFinishedGame = protocol::FinishedGameEvent::kCode;
constexpr int kReadyToPlay = protocol::ReadyToPlayEvent::kCode;

EventContent FromMatch(const protocol::MatchEventContent& c) {
  if (const auto* i = std::get_if<std::int32_t>(&c)) return EventContent::Int(*i);
  if (const auto* t = std::get_if<std::string>(&c)) return EventContent::Text(*t);
  return EventContent::None();
}

core::Match MakeMatch(const TableTerms& terms, const std::vector<rt::FixedSeat>& seats) {
  core::MatchSetup setup;
  setup.mode = static_cast<core::Mode>(terms.mode);
  for (const auto& s : seats) setup.seats.push_back({s.id, s.isBot});
  setup.firstSeat = terms.firstSeat >= 0 && terms.firstSeat < static_cast<int>(seats.size()) ? terms.firstSeat : 0;
  auto made = core::Match::Create(setup);
  if (made) return made.value();
  // The room starts no referee for fewer than two seats, so nothing gets here; a stand-in keeps
  // the object whole.
  LogWarning("referee: " + made.refusal().text);
  core::MatchSetup none;
  none.seats = {{"-", true}, {"-", true}};
  return core::Match::Create(none).value();
}

std::int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Referee::Referee(RefereeRoom& room, Scheduler& scheduler, std::mutex& lock, MatchSettlement& settlement, Store* store,
                 std::string roomName, const TableTerms& terms, std::vector<rt::FixedSeat> seats,
                 RefereeSettings settings, std::optional<std::uint64_t> randomSeed)
    : room_(room),
      scheduler_(scheduler),
      lock_(lock),
      settlement_(settlement),
      store_(store),
      settings_(settings),
      terms_(terms),
      match_(MakeMatch(terms, seats)),
      random_(randomSeed ? *randomSeed : std::random_device{}()),
      rejoin_(scheduler, settings.rejoinGrace, static_cast<int>(seats.size()),
              [this, alive = std::weak_ptr<Alive>(alive_)](int seat) {
                std::lock_guard guard(lock_);
                auto still = alive.lock();
                if (!still || !still->alive) return;
                rejoin_.Expired(seat);
                OnGraceOver(seat);
              }) {
  serverSeed_ = fairness::RandomSeed();
  if (randomSeed) {
    // Tests fix the whole match: the server seed comes from the same seed as the pauses.
    for (auto& b : serverSeed_) b = static_cast<std::uint8_t>(random_());
  }
  announced_.matchId = roomName + "-" + fairness::ToHex(fairness::Commit(serverSeed_)).substr(0, 12);
  announced_.seats = std::move(seats);
  announced_.firstSeat = match_.TurnSeat();
  announced_.commitment = fairness::ToHex(fairness::Commit(serverSeed_));
  const std::size_t n = announced_.seats.size();
  seeds_.resize(n);
  ready_.resize(n);
  idleTurns_.resize(n);
  refused_.resize(n);
  for (std::size_t i = 0; i < n; ++i) ready_[i] = announced_.seats[i].isBot;
  auto onDue = [this](int slot) { OnDue(slot); };
  timers_ = settings_.timers ? settings_.timers(lock_, onDue)
                             : std::make_unique<ScheduledRoomTimers>(scheduler_, lock_, onDue);

  record_.id = announced_.matchId;
  record_.refereeNode = settings_.node.empty() ? std::string(kSingleNode) : settings_.node;
  record_.room = std::move(roomName);
  record_.mode = terms.mode;
  record_.tableType = terms.tableType;
  record_.isPrivate = terms.isPrivate;
  record_.stake = terms.stake;
  record_.commitment = announced_.commitment;
  record_.firstSeat = announced_.firstSeat;
  for (const auto& s : announced_.seats) record_.seats.push_back({s.id, s.name, s.isBot, 0});
}

Referee::~Referee() {
  // The lock is held by whoever destroys the room; a timed call waiting for it finds this gone.
  alive_->alive = false;
  timers_.reset();
}

void Referee::OnDue(int slot) {
  switch (slot) {
    case kSeatsSlot:
      return TellSeats();
    case kStartSlot:
      return OnStartWait();
    case kHoldSlot:
      return HoldSeats();
    case kStepSlot:
      if (stepFn_ != nullptr) (this->*std::exchange(stepFn_, nullptr))();
      return;
  }
}

void Referee::ArmStep(Millis delay, void (Referee::*fn)()) {
  stepFn_ = fn;
  stepDue_ = timers_->Now() + delay;
  timers_->Arm(kStepSlot, delay);
}

void Referee::SendTo(int actor, const rt::ServerMessage& message) {
  room_.SendToMember(actor, std::make_shared<const std::string>(rt::Encode(message)));
}

void Referee::SendAll(const rt::ServerMessage& message, int exceptActor) {
  room_.SendToMembers(std::make_shared<const std::string>(rt::Encode(message)), exceptActor);
}

// Goes to the one actor concerned; the other members hear nothing of a refused request.
void Referee::Refuse(int actor, const std::string& message) {
  room_.SendToMember(actor, std::make_shared<const std::string>(rt::Encode(rt::ServerMessage{rt::ErrorMessage{
                                protocol::ErrorCode::EventRefused, message, std::string(rt::RaiseEvent::kOp)}})));
}

// Sent to every connected member under the server's own actor number, including the player whose
// request led to it. Relay, by contrast, skips the sender.
void Referee::Announce(int code, const EventContent& content) {
  SendAll(rt::ServerMessage{rt::Event{code, content, rt::kServerActor}});
}

// Gives -1 for a spectator, for the server's own number and for a bot's seat, so no member can act
// in a bot's name.
int Referee::SeatOfActor(int actor) const {
  if (actor == rt::kServerActor) return -1;
  for (std::size_t i = 0; i < announced_.seats.size(); ++i)
    if (!announced_.seats[i].isBot && announced_.seats[i].actor == actor) return static_cast<int>(i);
  return -1;
}

// Both ends are included: with a unit of 100 ms, Pause(1, 2) is 100 or 200 ms.
Millis Referee::Pause(int lo, int hi) {
  std::uniform_int_distribution<int> d(lo, hi);
  return settings_.pauseUnit * d(random_);
}

// ---------------------------------------------------------------- start

SettledMatch Referee::Settled() const {
  SettledMatch settled;
  settled.matchId = record_.id;
  settled.room = record_.room;
  settled.mode = terms_.mode;
  settled.tableType = terms_.tableType;
  settled.isPrivate = terms_.isPrivate;
  settled.stake = terms_.stake;
  for (std::size_t i = 0; i < record_.seats.size(); ++i) {
    const StoredSeat& s = record_.seats[i];
    settled.seats.push_back({s.userId, s.isBot, s.place, refused_[i]});
  }
  settled.node = record_.refereeNode;
  settled.epoch = settings_.epoch;
  return settled;
}

// Without a runner the work is done at once on the calling thread, and so under the lock the
// caller holds.
void Referee::Blocking(std::function<void()> fn) {
  if (settings_.runBlocking)
    settings_.runBlocking(std::move(fn));
  else
    fn();
}

void Referee::Start() {
  record_.startedAtMs = WallMs();
  bool bots = false;
  for (const auto& s : announced_.seats) bots = bots || s.isBot;
  // The stakes are held at the close; only the seats' news waits for the creator's pause.
  if (bots && settings_.botFillPause.count() > 0)
    timers_->Arm(kSeatsSlot, settings_.botFillPause);
  else
    TellSeats();
  HoldSeats();
}

void Referee::TellSeats() {
  timers_->Cancel(kSeatsSlot);
  if (seatsTold_ || ended_) return;
  seatsTold_ = true;
  SendAll(rt::ServerMessage{announced_});
  timers_->Arm(kStartSlot, settings_.startWait);
  MaybeBegin();
}

void Referee::HoldSeats() {
  timers_->Cancel(kHoldSlot);
  ++holdTries_;
  const bool inlineRun = !settings_.runBlocking;
  // The wallet works on a worker thread, never under the rooms' lock; its answer comes back under it.
  Blocking([this, alive = std::weak_ptr<Alive>(alive_), &lock = lock_, &settlement = settlement_, record = record_,
            settled = Settled(), inlineRun] {
    auto held = settlement.HoldStakes(record, settled);
    bool delivered = false;
    if (inlineRun) {
      OnHeld(held);
      delivered = true;
    } else {
      std::lock_guard guard(lock);
      auto still = alive.lock();
      if (still && still->alive && !ended_) {
        OnHeld(held);
        delivered = true;
      }
    }
    // The table closed while the hold was on its way: what it held goes straight back.
    if (!delivered && held && held->held)
      if (auto back = settlement.Refund(record.id, "its table closed before the first turn"); !back)
        LogWarning("referee: match " + record.id + " stays seated (" + back.error().message +
                   "); the sweep refunds it");
  });
}

void Referee::OnHeld(const protocol::Result<StakeHold>& held) {
  if (ended_) return;
  if (!held) {
    if (holdTries_ < settings_.holdTries) {
      LogWarning("referee: the stakes of match " + record_.id + " could not be held (" + held.error().message +
                 "); trying again");
      timers_->Arm(kHoldSlot, settings_.holdRetry);
      return;
    }
    return CallOff(
        "the wallet cannot be reached, so this table's stakes cannot be held and the match is not "
        "played; nothing was taken from you: try again in a moment");
  }
  if (held->held) {
    held_ = true;
    if (startWaitOver_) return BeginNow();
    return MaybeBegin();
  }
  // Every short seat is refused and leaves before the first turn; the others are held again.
  std::vector<int> refusedActors;
  for (const auto& shortSeat : held->shortSeats) {
    for (std::size_t i = 0; i < announced_.seats.size(); ++i) {
      const rt::FixedSeat& seat = announced_.seats[i];
      if (seat.isBot || refused_[i] || seat.id != shortSeat.userId) continue;
      refused_[i] = true;
      record_.seats[i].refused = true;
      refusedActors.push_back(seat.actor);
      room_.SendToMember(
          seat.actor,
          std::make_shared<const std::string>(rt::Encode(rt::ServerMessage{rt::ErrorMessage{
              protocol::ErrorCode::NotEnoughCoins,
              "This table's stake is " + std::to_string(terms_.stake) + " coins and you have " +
                  std::to_string(shortSeat.balance) + ": earn or buy coins, or choose a table with a smaller stake",
              std::string(rt::SeatsFixed::kOp)}})));
    }
  }
  int remaining = 0;
  for (std::size_t i = 0; i < announced_.seats.size(); ++i) remaining += refused_[i] ? 0 : 1;
  if (refusedActors.empty() || remaining < 2) {
    return CallOff(refusedActors.empty()
                       ? "the stakes of this table cannot be held, so the match is not played; nothing was taken"
                       : "too few players at this table can hold its stake of " + std::to_string(terms_.stake) +
                             " coins, so the match is not played; nothing was taken from you");
  }
  LogInfo("referee: match " + record_.id + " goes on without " + std::to_string(refusedActors.size()) +
          " seat(s) whose wallet could not hold the stake");
  // Each refused seat is a departure before the first turn; its device leaves the room itself.
  for (std::size_t i = 0; i < announced_.seats.size(); ++i)
    if (refused_[i] && match_.Playing(static_cast<int>(i))) {
      rejoin_.Forget(static_cast<int>(i));
      if (match_.ApplyLeave(static_cast<int>(i))) steps_.push_back(core::LeaveStep(static_cast<int>(i)));
    }
  holdTries_ = 0;
  HoldSeats();
}

void Referee::CallOff(const std::string& why) {
  if (ended_) return;
  ended_ = true;
  calledOff_ = true;
  for (int slot : {kStartSlot, kSeatsSlot, kHoldSlot, kStepSlot}) timers_->Cancel(slot);
  for (int s = 0; s < static_cast<int>(announced_.seats.size()); ++s) rejoin_.Forget(s);
  LogInfo("referee: match " + record_.id + " called off: " + why);
  std::vector<int> actors;
  for (std::size_t i = 0; i < announced_.seats.size(); ++i)
    if (!announced_.seats[i].isBot && !refused_[i]) actors.push_back(announced_.seats[i].actor);
  // The devices leave the room on this answer; the room goes when the last has left.
  for (int actor : actors)
    room_.SendToMember(actor, std::make_shared<const std::string>(rt::Encode(rt::ServerMessage{rt::ErrorMessage{
                                  protocol::ErrorCode::WrongState, why, std::string(rt::SeatsFixed::kOp)}})));
}

void Referee::OnStartWait() { BeginNow(); }

void Referee::OnSeed(int actor, const rt::ContributeSeed& message) {
  int seat = SeatOfActor(actor);
  if (seat < 0) return Refuse(actor, "you have no seat at this table, so there is no seed to give");
  if (message.matchId != announced_.matchId) return Refuse(actor, "that seed is for another match");
  auto seed = fairness::SeedFromHex(message.seed);
  if (!seed) return Refuse(actor, "a seed is 32 random bytes written as 64 hex digits");
  // A device that came back gives its seed again (the first may have been lost with its link):
  // the same one is no news.
  if (seeds_[seat] && *seeds_[seat] == *seed) return;
  if (playing_) return Refuse(actor, "the dice are already drawing: seeds are taken before the first roll");
  if (seeds_[seat]) return Refuse(actor, "this seat has already given its seed");
  seeds_[seat] = *seed;
  MaybeBegin();
}

void Referee::MaybeBegin() {
  if (playing_ || ended_ || !held_ || !seatsTold_) return;
  for (std::size_t i = 0; i < announced_.seats.size(); ++i) {
    if (announced_.seats[i].isBot || refused_[i]) continue;
    // The start waits for nobody who is gone: a seat whose player left, or whose connection
    // dropped, counts as ready (it gives no seed; a dropped seat's device sends its own when back).
    const int seat = static_cast<int>(i);
    if (!match_.Playing(seat) || rejoin_.Away(seat)) continue;
    if (!seeds_[i] || !ready_[i]) return;
  }
  BeginNow();
}

void Referee::BeginNow() {
  if (playing_ || ended_) return;
  if (!held_) {
    startWaitOver_ = true;  // the first roll waits for the hold; it begins as soon as that is in
    return;
  }
  timers_->Cancel(kStartSlot);
  playing_ = true;
  // A seat that gave no seed in time contributes 32 zero bytes, published like the others.
  std::vector<fairness::Seed> used;
  rt::MatchSeeds seeds;
  seeds.matchId = announced_.matchId;
  for (std::size_t i = 0; i < announced_.seats.size(); ++i) {
    if (announced_.seats[i].isBot) continue;
    fairness::Seed s = seeds_[i] ? *seeds_[i] : fairness::Seed{};
    used.push_back(s);
    seeds.seeds.push_back(fairness::ToHex(s));
  }
  record_.clientSeeds = seeds.seeds;
  seedsAnnounced_ = seeds;
  dice_.emplace(serverSeed_, std::move(used));
  SendAll(rt::ServerMessage{seeds});
  BeginTurn();
}

// ---------------------------------------------------------------- the turn's timed work

void Referee::BeginTurn() {
  if (match_.Over()) return EndMatch();
  timers_->Cancel(kStepSlot);
  if (!AccountTurn()) return;
  int seat = match_.TurnSeat();
  if (PlaysItself(seat)) {
    ArmStep(Pause(0, 2), &Referee::BotStep);
  } else {
    ArmClock();
  }
}

void Referee::ArmClock() {
  clockArmedAt_ = timers_->Now();
  ArmStep(settings_.playerTime + settings_.grace, &Referee::OnClock);
}

void Referee::OnClock() {
  if (!playing_ || ended_) return;
  int seat = match_.TurnSeat();
  turn_.clockPlayed = true;
  LogInfo("referee: seat " + std::to_string(seat) + " of " + record_.room + " ran out of time; the server plays " +
          core::PhaseName(match_.phase()));
  PlayOpenStep(seat);
}

void Referee::BotStep() {
  if (!playing_ || ended_) return;
  int seat = match_.TurnSeat();
  if (!PlaysItself(seat)) return ArmClock();
  PlayOpenStep(seat);
}

// The phase of match_ decides what is played, for a bot and for a player out of time alike.
// AfterStep follows even if the core refused the step, so the match is not left without a timer.
void Referee::PlayOpenStep(int seat) {
  switch (match_.phase()) {
    case core::Phase::Roll:
      DrawRoll(seat);
      break;
    case core::Phase::Choose:
      ServerMove(seat);
      break;
    case core::Phase::Finish:
      ServerFinish(seat);
      break;
    case core::Phase::HandOver:
      ServerHandOver(seat);
      break;
    case core::Phase::Over:
      return EndMatch();
  }
  AfterStep();
}

void Referee::AfterStep() {
  if (match_.Over()) return EndMatch();
  // Cancelling and arming again moves the room's one timer at most: nothing is made per step.
  timers_->Cancel(kStepSlot);
  if (!AccountTurn()) return;
  int seat = match_.TurnSeat();
  if (!PlaysItself(seat)) return ArmClock();
  // A bot paces itself as the devices show it: the roll animation, the walk, then its pause.
  Millis delay{0};
  switch (match_.phase()) {
    case core::Phase::Roll:
      delay = settings_.rollShown + Pause(0, 2);
      break;
    case core::Phase::Choose: {
      core::Movable movable = match_.MovableFor(seat, match_.RollValue());
      bool single =
          movable.count == 1 || (movable.count == 2 && match_.JointPartner(seat, movable.pawns[0]) == movable.pawns[1]);
      delay = settings_.rollShown + (single ? Millis(0) : Pause(1, 2));
      break;
    }
    case core::Phase::Finish:
      delay = settings_.rollShown;
      break;
    case core::Phase::HandOver:
      delay = settings_.rollShown + settings_.handOver;
      break;
    case core::Phase::Over:
      break;
  }
  ArmStep(delay, &Referee::BotStep);
}

// Roll number nextRoll_ is computed from the seeds, and the number advances only once the core has
// accepted the face. The recorded rolls therefore have no gaps and can be recomputed one by one.
// dice_ exists from BeginNow on, so this must not run earlier.
void Referee::DrawRoll(int seat) {
  int value = dice_->Roll(nextRoll_);
  auto rolled = match_.ApplyRoll(seat, value);
  if (!rolled) {
    LogWarning("referee: the core refused the server's own roll: " + rolled.refusal().text);
    return;
  }
  record_.rolls.push_back({static_cast<std::int64_t>(nextRoll_), seat, value});
  steps_.push_back(core::RollStep(seat, value));
  ++nextRoll_;
  Announce(kDiceRoll, FromMatch(protocol::DiceRollEvent{value, seat}.Format()));
}

void Referee::ServerMove(int seat) {
  // The bots' choice of pawn also serves a human seat that is away or out of time.
  int pawn = match_.BotPawn();
  int value = match_.RollValue();
  auto moved = match_.ApplyMove(seat, pawn, value);
  if (!moved) {
    LogWarning("referee: the core refused the server's own move: " + moved.refusal().text);
    return;
  }
  record_.moves.push_back({seat, pawn, value});
  steps_.push_back(core::MoveStep(seat, pawn, value));
  Announce(kPawnMove, FromMatch(protocol::PawnMoveEvent{pawn, seat, value}.Format()));
}

// The event names the seat that gives up the turn, not the one that receives it.
void Referee::ServerHandOver(int seat) {
  auto handed = match_.ApplyHandOver(seat);
  if (!handed) return;
  steps_.push_back(core::HandOverStep(seat));
  Announce(kNextPlayerTurn, FromMatch(protocol::NextPlayerTurnEvent{seat}.Format()));
}

// The finish event carries the player's id, where the other steps carry the seat number.
void Referee::ServerFinish(int seat) {
  auto finished = match_.ApplyFinish(seat);
  if (!finished) return;
  steps_.push_back(core::FinishStep(seat));
  // A bot's finish too: the devices replay a bot's moves and leave what follows to the server.
  Announce(kFinishedGame, FromMatch(protocol::FinishedGameEvent{match_.SeatId(seat)}.Format()));
}

// ---------------------------------------------------------------- events from the members

EventVerdict Referee::OnEvent(int actor, int code, const EventContent& content) {
  const bool matchEvent =
      code == kDiceRoll || code == kPawnMove || code == kPawnRemove || code == kNextPlayerTurn || code == kFinishedGame;
  if (!matchEvent) {
    if (code == kReadyToPlay) {
      if (int seat = SeatOfActor(actor); seat >= 0) ready_[seat] = true;
      EventVerdict v = Relay(actor, code, content);
      MaybeBegin();
      return v;
    }
    return Relay(actor, code, content);
  }
  int seat = SeatOfActor(actor);
  if (seat < 0) {
    Refuse(actor, "you have no seat at this table: only its players raise match events");
    return EventVerdict::Refused;
  }
  if (refused_[seat]) {
    Refuse(actor, "your seat was refused: your wallet could not hold this table's stake");
    return EventVerdict::Refused;
  }
  if (code == kPawnRemove) {
    Refuse(actor, "a pawn goes back to its base only when it is captured: event 52 is not a player's");
    return EventVerdict::Refused;
  }
  if (ended_ && code != kFinishedGame) {
    Refuse(actor, "the match is over");
    return EventVerdict::Refused;
  }
  if (!playing_ && code != kFinishedGame) {
    Refuse(actor, "the match has not started yet: the first turn waits for every seat's seed and ready report");
    return EventVerdict::Refused;
  }
  switch (code) {
    case kDiceRoll:
      return OnRoll(actor, seat, content);
    case kPawnMove:
      return OnMove(actor, seat, content);
    case kNextPlayerTurn:
      return OnHandOver(actor, seat, content);
    default:
      return OnFinish(actor, seat, content);
  }
}

EventVerdict Referee::Relay(int actor, int code, const EventContent& content) {
  SendAll(rt::ServerMessage{rt::Event{code, content, actor}}, actor);
  return EventVerdict::Relayed;
}

EventVerdict Referee::OnRoll(int actor, int seat, const EventContent& content) {
  auto roll = protocol::DiceRollEvent::Parse(protocol::ToMatchContent(content));
  if (!roll) {
    Refuse(actor, "a roll request is the text value;seat");
    return EventVerdict::Refused;
  }
  if (roll->seat != seat) {
    Refuse(actor,
           "that roll names seat " + std::to_string(roll->seat) + ", but you sit at seat " + std::to_string(seat));
    return EventVerdict::Refused;
  }
  if (match_.TurnSeat() != seat) {
    Refuse(actor, "it is seat " + std::to_string(match_.TurnSeat()) + "'s turn, not yours: wait for your turn to roll");
    return EventVerdict::Refused;
  }
  if (match_.phase() != core::Phase::Roll) {
    Refuse(actor,
           std::string("your die is not waiting for a roll: the turn waits for a ") + core::PhaseName(match_.phase()));
    return EventVerdict::Refused;
  }
  // The value the device sent is only a request: the server draws the face every device shows.
  PlayerActed(seat);
  DrawRoll(seat);
  AfterStep();
  return EventVerdict::Answered;
}

EventVerdict Referee::OnMove(int actor, int seat, const EventContent& content) {
  auto move = protocol::PawnMoveEvent::Parse(protocol::ToMatchContent(content));
  if (!move) {
    Refuse(actor, "a pawn move is the text pawn;seat;value");
    return EventVerdict::Refused;
  }
  if (move->seat != seat) {
    Refuse(actor, "that move names seat " + std::to_string(move->seat) + "'s pawn, but you sit at seat " +
                      std::to_string(seat) + ": only your own pawns move");
    return EventVerdict::Refused;
  }
  auto moved = match_.ApplyMove(seat, move->pawn, move->value);
  if (!moved) {
    Refuse(actor, "move refused: " + moved.refusal().text);
    return EventVerdict::Refused;
  }
  record_.moves.push_back({seat, move->pawn, move->value});
  steps_.push_back(core::MoveStep(seat, move->pawn, move->value));
  PlayerActed(seat);
  Relay(actor, kPawnMove, content);
  AfterStep();
  return EventVerdict::Relayed;
}

EventVerdict Referee::OnHandOver(int actor, int seat, const EventContent& content) {
  auto handOver = protocol::NextPlayerTurnEvent::Parse(protocol::ToMatchContent(content));
  if (!handOver || handOver->seat != seat) {
    Refuse(actor, "a hand-over is the integer of your own seat, " + std::to_string(seat));
    return EventVerdict::Refused;
  }
  auto handed = match_.ApplyHandOver(seat);
  if (!handed) {
    Refuse(actor, "hand-over refused: " + handed.refusal().text);
    return EventVerdict::Refused;
  }
  steps_.push_back(core::HandOverStep(seat));
  PlayerActed(seat);
  Relay(actor, kNextPlayerTurn, content);
  BeginTurn();
  return EventVerdict::Relayed;
}

EventVerdict Referee::OnFinish(int actor, int seat, const EventContent& content) {
  auto finish = protocol::FinishedGameEvent::Parse(protocol::ToMatchContent(content));
  if (!finish || finish->playerId != match_.SeatId(seat)) {
    Refuse(actor, "a finish names your own id, " + match_.SeatId(seat));
    return EventVerdict::Refused;
  }
  if (match_.Placed(seat)) {
    Refuse(actor, "you have already taken your place");
    return EventVerdict::Refused;
  }
  auto finished = match_.ApplyFinish(seat);
  if (!finished) {
    Refuse(actor, "finish refused: " + finished.refusal().text);
    return EventVerdict::Refused;
  }
  steps_.push_back(core::FinishStep(seat));
  PlayerActed(seat);
  Relay(actor, kFinishedGame, content);
  if (match_.Over()) {
    EndMatch();
  } else if (playing_) {
    AfterStep();
  }
  return EventVerdict::Relayed;
}

void Referee::OnLeft(int actor, bool inactive) {
  int seat = SeatOfActor(actor);
  if (seat < 0 || inactive || ended_) return;
  // A refused seat left the match when it was refused; its device leaving the room changes nothing.
  if (refused_[seat]) return;
  // A seat whose player left for good takes no place; the others play on.
  rejoin_.Forget(seat);
  auto left = match_.ApplyLeave(seat);
  if (!left) return;
  steps_.push_back(core::LeaveStep(seat));
  if (match_.Over()) return EndMatch();
  if (!playing_) return MaybeBegin();
  if (left->turnTo >= 0) BeginTurn();
}

// ---------------------------------------------------------------- the end

void Referee::Close() { EndMatch(); }

void Referee::Rejoined(int actor) {
  SendTo(actor, rt::ServerMessage{announced_});
  if (playing_) SendTo(actor, rt::ServerMessage{seedsAnnounced_});
  int seat = SeatOfActor(actor);
  // Back before the first roll: its board was built (it reported it or it is rebuilt from the
  // seats sent now), so it is ready; its seed, if the dice still take seeds, comes with the return.
  if (seat >= 0 && !playing_) ready_[seat] = true;
  if (seat >= 0 && rejoin_.Return(seat)) {
    LogInfo("referee: seat " + std::to_string(seat) + " of " + record_.room + " is back");
    SendAll(rt::ServerMessage{rt::SeatAway{announced_.matchId, seat, false, 0}});
    // Its own device plays its turn again, on the player's clock.
    if (playing_ && !ended_ && match_.TurnSeat() == seat) ArmClock();
  }
  // The returning device missed the drops of the others that are still away: it is told of them.
  for (int other = 0; other < static_cast<int>(announced_.seats.size()); ++other)
    if (other != seat && rejoin_.Away(other))
      SendTo(actor, rt::ServerMessage{rt::SeatAway{announced_.matchId, other, true, rejoin_.Left(other).count()}});
  if (playing_)
    SendTo(actor, rt::ServerMessage{Snapshot()});
  else
    MaybeBegin();
}

// An empty result means the snapshot was sent; otherwise the text is the reason for the caller to
// pass on.
std::string Referee::Resync(int actor, const std::string& matchId) {
  if (SeatOfActor(actor) < 0) return "you have no seat at this table, so there is no match to resend";
  if (matchId != announced_.matchId) return "that is not this table's match";
  if (!playing_) return "the first turn has not begun: the seats and seeds are all there is";
  if (ended_) return "the match is over: its places and seed came with matchReveal";
  SendTo(actor, rt::ServerMessage{Snapshot()});
  return {};
}

// An away player's seat counts as a bot's here, which is how BeginTurn, BotStep and AfterStep come
// to play it at the bots' pace.
bool Referee::PlaysItself(int seat) const { return match_.IsBot(seat) || rejoin_.Away(seat); }

// A grace of zero turns seat keeping off, and a dropped player then leaves for good. A seat that
// no longer plays, or a match that is over, keeps nothing either.
bool Referee::KeepsSeat(int actor) const {
  int seat = SeatOfActor(actor);
  return seat >= 0 && !ended_ && match_.Playing(seat) && rejoin_.grace().count() > 0;
}

void Referee::OnDropped(int actor) {
  int seat = SeatOfActor(actor);
  if (seat < 0 || rejoin_.Away(seat) || !KeepsSeat(actor)) return;
  LogInfo("referee: seat " + std::to_string(seat) + " of " + record_.room + " dropped; kept for " +
          std::to_string(rejoin_.grace().count()) + " ms");
  rejoin_.Drop(seat);
  SendAll(rt::ServerMessage{rt::SeatAway{announced_.matchId, seat, true, rejoin_.Left(seat).count()}});
  if (!playing_) return MaybeBegin();
  // On its turn, the server plays on at once at the bots' pace rather than waiting for its clock.
  if (!ended_ && match_.TurnSeat() == seat) AfterStep();
}

void Referee::PlayerActed(int seat) {
  // A step that comes only when the seat's clock is (nearly) out was played by the device's own
  // clock, not by its player: the turn counts as the clock's.
  if (timers_->Now() - clockArmedAt_ >= settings_.playerTime - DeviceClockMargin()) {
    turn_.clockPlayed = true;
    return;
  }
  if (!turn_.clockPlayed) turn_.acted = true;
}

bool Referee::AccountTurn() {
  const int seat = match_.TurnSeat();
  if (seat == turn_.seat) return true;
  const Turn done = turn_;
  turn_ = Turn{seat};
  if (done.seat < 0 || done.seat >= static_cast<int>(idleTurns_.size()) || match_.IsBot(done.seat)) return true;
  if (done.acted) {
    idleTurns_[done.seat] = 0;
    return true;
  }
  // A turn of a dropped seat in its hold is the server's to play: it does not count.
  if (!done.clockPlayed || rejoin_.Away(done.seat) || !match_.Playing(done.seat)) return true;
  if (settings_.idleTurns <= 0 || ++idleTurns_[done.seat] < settings_.idleTurns) return true;
  RemoveIdle(done.seat);
  if (ended_) return false;
  // The caller times the turn now under way; what the departure may have timed goes.
  timers_->Cancel(kStepSlot);
  return true;
}

void Referee::RemoveIdle(int seat) {
  LogInfo("referee: seat " + std::to_string(seat) + " of " + record_.room + " is removed: the clock played its last " +
          std::to_string(idleTurns_[seat]) + " turns");
  // As a departure for good: its pawns go home, the match goes on, the stake follows the leaving rule.
  // The member stays in the room (its connection still points at it) until its device leaves, as
  // it does when told; every device, its own too, learns the seat left, and why.
  const auto& fixed = announced_.seats[seat];
  SendAll(rt::ServerMessage{rt::PlayerLeft{fixed.actor, fixed.id, false, std::string(rt::PlayerLeft::kRemovedIdle)}});
  OnLeft(fixed.actor, false);
}

void Referee::OnGraceOver(int seat) {
  LogInfo("referee: seat " + std::to_string(seat) + " of " + record_.room + " did not come back in time");
  // It leaves as the last of those still playing: the place it would have had had it stayed away.
  int playing = 0;
  for (int s = 0; s < match_.SeatCount(); ++s) playing += match_.Playing(s) ? 1 : 0;
  TellLost(seat, rt::kSeatLostAway, playing, 0);
  // The room removes the member for good, which ends the seat as a departed player's (OnLeft).
  room_.Expel(announced_.seats[seat].actor, rt::PlayerLeft::kRemovedAway);
}

void Referee::TellLost(int seat, std::string_view reason, int place, std::int64_t prize) {
  if (settings_.seatLosses == nullptr || announced_.seats[seat].isBot) return;
  rt::SeatLost lost{record_.room,
                    announced_.matchId,
                    std::string(reason),
                    place,
                    static_cast<int>(announced_.seats.size()),
                    terms_.stake,
                    prize};
  settings_.seatLosses->Put(announced_.seats[seat].id, std::move(lost), scheduler_.Now());
}

// Searches by user id rather than actor number, so it can answer for a user who is not connected
// to this room.
std::optional<rt::SeatHeld> Referee::HeldFor(const std::string& userId, const std::string& roomName) const {
  for (int seat = 0; seat < static_cast<int>(announced_.seats.size()); ++seat)
    if (!announced_.seats[seat].isBot && announced_.seats[seat].id == userId && rejoin_.Away(seat))
      return rt::SeatHeld{roomName, announced_.matchId, seat, rejoin_.Left(seat).count()};
  return std::nullopt;
}

rt::MatchSnapshot Referee::Snapshot() const {
  rt::MatchSnapshot snap;
  snap.matchId = announced_.matchId;
  snap.board = match_.BoardText();
  snap.turnSeat = match_.TurnSeat();
  snap.phase = core::PhaseName(match_.phase());
  snap.rollValue = match_.RollValue();
  if (playing_ && !ended_) snap.clockMs = std::max<std::int64_t>(0, (stepDue_ - timers_->Now()).count());
  for (int s : match_.Places()) snap.places.push_back(match_.SeatId(s));
  for (const auto& r : record_.rolls)
    snap.rolls.push_back(std::to_string(r.k) + ":" + std::to_string(r.seat) + ":" + std::to_string(r.value));
  snap.steps = steps_;
  return snap;
}

void Referee::EndMatch() {
  if (ended_) return;
  ended_ = true;
  std::vector<int> away;
  for (int s = 0; s < static_cast<int>(announced_.seats.size()); ++s)
    if (rejoin_.Away(s)) away.push_back(s);
  for (int s = 0; s < static_cast<int>(announced_.seats.size()); ++s) rejoin_.Forget(s);
  timers_->Cancel(kStepSlot);
  timers_->Cancel(kStartSlot);
  std::vector<int> order = match_.Places();
  // The one seat still playing when the others have finished takes the last place.
  std::vector<int> lastSeats;
  for (int s = 0; s < match_.SeatCount(); ++s) {
    if (!match_.Playing(s)) continue;
    order.push_back(s);
    lastSeats.push_back(s);
  }
  rt::MatchReveal reveal;
  reveal.matchId = announced_.matchId;
  reveal.serverSeed = fairness::ToHex(serverSeed_);
  reveal.steps = steps_;
  for (std::size_t place = 0; place < order.size(); ++place) {
    reveal.places.push_back(match_.SeatId(order[place]));
    record_.seats[order[place]].place = static_cast<int>(place) + 1;
  }
  record_.serverSeed = reveal.serverSeed;
  record_.steps = steps_;
  record_.endedAtMs = WallMs();
  // Before the hold is in there is nothing to settle: a hold that lands later goes back
  // (HoldSeats), and the players are told the table stopped.
  if (!held_) {
    told_ = true;
    SendAll(rt::ServerMessage{rt::ServerNotice{std::string(rt::kNoticeTableStopped),
                                               "This table stopped before its first roll: no coins were taken"}});
    return;
  }
  // A seat still away at the end hears its place at its next sign-in (and its prize once paid).
  for (int seat : away) {
    awayAtEnd_.emplace_back(seat, record_.seats[seat].place);
    TellLost(seat, rt::kSeatLostEnded, record_.seats[seat].place, -1);
  }
  SettledMatch settled = Settled();
  if (!settings_.outbox && !ownOutbox_) {
    OutboxSettings memoryOnly;
    memoryOnly.runBlocking = settings_.runBlocking;
    ownOutbox_ = std::make_shared<SettlementOutbox>(settlement_, scheduler_, memoryOnly);
  }
  std::shared_ptr<SettlementOutbox> own = ownOutbox_;
  SettlementOutbox* outbox = settings_.outbox ? settings_.outbox : own.get();
  outbox->Expect(record_.id);
  const bool inline_ = !settings_.runBlocking;
  // The result is kept (on the worker, off the rooms' lock) before anyone hears of the end; then
  // the players are told, under the lock again, what the store answered or that it is pending.
  auto keep = [record = record_, settled, outbox, own, alive = std::weak_ptr<Alive>(alive_), &lock = lock_,
               this]() -> std::optional<SettleOutcome> {
    auto later = [alive, &lock, this](const SettleOutcome& outcome) {
      std::lock_guard guard(lock);
      auto still = alive.lock();
      if (!still || !still->alive) return;
      TellSettled(outcome);
    };
    auto answer = outbox->Submit(record, settled, later);
    if (!answer) return std::nullopt;
    return *answer;
  };
  if (inline_) return TellEnd(reveal, lastSeats, keep());
  Blocking([keep, reveal, lastSeats, alive = std::weak_ptr<Alive>(alive_), &lock = lock_, this] {
    std::optional<SettleOutcome> answer = keep();
    std::lock_guard guard(lock);
    auto still = alive.lock();
    if (!still || !still->alive) return;
    TellEnd(reveal, lastSeats, answer);
  });
}

void Referee::TellEnd(const rt::MatchReveal& reveal, const std::vector<int>& lastSeats,
                      const std::optional<SettleOutcome>& answer) {
  // Its finish is announced, so the devices place it even when its own device is silent (a second
  // 178 from that device later changes nothing: a seat holds one place).
  for (int s : lastSeats) Announce(kFinishedGame, FromMatch(protocol::FinishedGameEvent{match_.SeatId(s)}.Format()));
  told_ = true;
  rt::MatchReveal told = reveal;
  told.prizes = !answer                                   ? std::string(rt::kPrizesPending)
                : answer->status == SettleStatus::Refused ? std::string(rt::kPrizesRefused)
                                                          : std::string(rt::kPrizesPaid);
  SendAll(rt::ServerMessage{told});
  if (answer) TellSettled(*answer);
}

void Referee::TellSettled(const SettleOutcome& outcome) {
  const bool refused = outcome.status == SettleStatus::Refused;
  for (const auto& seat : announced_.seats) {
    if (seat.isBot) continue;
    rt::MatchSettled m{announced_.matchId, std::string(refused ? rt::kPrizesRefused : rt::kPrizesPaid), 0, -1,
                       refused ? outcome.reason : std::string()};
    for (const auto& prize : outcome.prizes)
      if (prize.userId == seat.id) {
        m.coins += prize.amount;
        m.balance = prize.balanceAfter;
      }
    SendTo(seat.actor, rt::ServerMessage{m});
  }
  if (!refused)
    for (const auto& [seat, place] : awayAtEnd_) {
      std::int64_t coins = 0;
      for (const auto& prize : outcome.prizes)
        if (prize.userId == announced_.seats[seat].id) coins += prize.amount;
      TellLost(seat, rt::kSeatLostEnded, place, coins);
    }
}

void Referee::Abort(const std::string& why, const std::string& notice) {
  if (ended_) return;
  ended_ = true;
  LogInfo("referee: match " + record_.id + " stopped: " + why);
  for (int s = 0; s < static_cast<int>(announced_.seats.size()); ++s) rejoin_.Forget(s);
  timers_->Cancel(kStepSlot);
  timers_->Cancel(kStartSlot);
  SendAll(rt::ServerMessage{rt::ServerNotice{std::string(rt::kNoticeTableStopped), notice}});
  // Before the hold is in, nothing is held here (a hold on its way goes back by itself, HoldSeats).
  auto refund = [held = held_, id = record_.id, why, &settlement = settlement_]() -> bool {
    if (!held) return true;
    auto refunds = settlement.Refund(id, why);
    if (!refunds)
      LogWarning("referee: the stakes of match " + id + " could not go back now (" + refunds.error().message +
                 "); the sweep of abandoned matches returns them");
    return static_cast<bool>(refunds);
  };
  const SettleOutcome refused{SettleStatus::Refused, {}, notice};
  if (!settings_.runBlocking) {
    told_ = true;
    if (refund()) TellSettled(refused);
    return;
  }
  Blocking([refund, refused, alive = std::weak_ptr<Alive>(alive_), &lock = lock_, this] {
    const bool refunded = refund();
    std::lock_guard guard(lock);
    auto still = alive.lock();
    if (!still || !still->alive) return;
    told_ = true;
    if (refunded) TellSettled(refused);
  });
}

}  // namespace ludo::server
