#include "tools/ludo-load/TableSeat.h"

#include "core/StepLog.h"
#include "protocol/events/MatchEvents.h"

namespace ludo::load {

namespace rt = protocol::realtime;
using protocol::EventContent;

namespace {

template <class E>
rt::RaiseEvent Raise(const E& e) {
  rt::RaiseEvent r;
  r.code = E::kCode;
  const protocol::MatchEventContent c = e.Format();
  if (const auto* i = std::get_if<std::int32_t>(&c))
    r.content = EventContent::Int(*i);
  else if (const auto* t = std::get_if<std::string>(&c))
    r.content = EventContent::Text(*t);
  return r;
}

}  // namespace

bool TableSeat::Seat(const rt::SeatsFixed& seats, int mode, const std::string& me) {
  Clear();
  core::MatchSetup setup;
  setup.mode = static_cast<core::Mode>(mode);
  for (std::size_t i = 0; i < seats.seats.size(); ++i) {
    setup.seats.push_back({seats.seats[i].id, seats.seats[i].isBot});
    if (seats.seats[i].id == me) seat_ = static_cast<int>(i);
  }
  setup.firstSeat = seats.firstSeat;
  auto made = core::Match::Create(setup);
  if (!made || seat_ < 0) {
    seat_ = -1;
    return false;
  }
  match_.emplace(std::move(made.value()));
  setup_ = std::move(setup);
  matchId_ = seats.matchId;
  return true;
}

bool TableSeat::Rebuild(const std::vector<std::string>& steps) {
  if (!match_) return false;
  auto made = core::Match::Create(setup_);
  if (!made || !core::ReplaySteps(made.value(), steps).ok()) return false;
  match_.emplace(std::move(made.value()));
  awaitingRoll_ = false;
  return true;
}

void TableSeat::Clear() {
  match_.reset();
  matchId_.clear();
  seat_ = -1;
  awaitingRoll_ = false;
  lastWasRoll_ = false;
}

TableSeat::Heard TableSeat::OnEvent(const rt::Event& event, std::string* key) {
  if (!match_) return Heard::Other;
  std::string named;
  const protocol::MatchEventContent c = protocol::ToMatchContent(event.content);
  bool applied = false;
  switch (event.code) {
    case protocol::DiceRollEvent::kCode: {
      // Only the server rolls: a device's 50 is a request and never reaches the others.
      if (event.sender != rt::kServerActor) return Heard::Other;
      auto roll = protocol::DiceRollEvent::Parse(c);
      applied = roll && match_->ApplyRoll(roll->seat, roll->value).ok();
      if (roll && roll->seat == seat_) awaitingRoll_ = false;
      if (roll) named = "r:" + std::to_string(roll->seat);
      break;
    }
    case protocol::PawnMoveEvent::kCode: {
      auto move = protocol::PawnMoveEvent::Parse(c);
      applied = move && match_->ApplyMove(move->seat, move->pawn, move->value).ok();
      if (move) named = core::MoveStep(move->seat, move->pawn, move->value);
      break;
    }
    case protocol::NextPlayerTurnEvent::kCode: {
      auto hand = protocol::NextPlayerTurnEvent::Parse(c);
      applied = hand && match_->ApplyHandOver(hand->seat).ok();
      if (hand) named = core::HandOverStep(hand->seat);
      break;
    }
    case protocol::FinishedGameEvent::kCode: {
      auto finish = protocol::FinishedGameEvent::Parse(c);
      const int seat = finish ? match_->SeatOf(finish->playerId) : -1;
      applied = seat >= 0 && match_->ApplyFinish(seat).ok();
      named = core::FinishStep(seat);
      break;
    }
    default:
      return Heard::Other;
  }
  if (key) *key = std::move(named);
  return applied ? Heard::Step : Heard::Mismatch;
}

bool TableSeat::HasTurn() const { return match_ && !match_->Over() && match_->TurnSeat() == seat_ && !awaitingRoll_; }

std::optional<rt::RaiseEvent> TableSeat::NextStep() {
  if (!HasTurn()) return std::nullopt;
  core::Match& m = *match_;
  lastWasRoll_ = false;
  switch (m.phase()) {
    case core::Phase::Roll:
      awaitingRoll_ = true;
      lastWasRoll_ = true;
      lastKey_ = "r:" + std::to_string(seat_);
      return Raise(protocol::DiceRollEvent{0, seat_});
    case core::Phase::Choose: {
      const int pawn = m.BotPawn();
      const int value = m.RollValue();
      if (pawn < 0 || !m.ApplyMove(seat_, pawn, value).ok()) return std::nullopt;
      lastKey_ = core::MoveStep(seat_, pawn, value);
      return Raise(protocol::PawnMoveEvent{pawn, seat_, value});
    }
    case core::Phase::Finish: {
      const std::string id = m.SeatId(seat_);
      if (!m.ApplyFinish(seat_).ok()) return std::nullopt;
      lastKey_ = core::FinishStep(seat_);
      return Raise(protocol::FinishedGameEvent{id});
    }
    case core::Phase::HandOver:
      if (!m.ApplyHandOver(seat_).ok()) return std::nullopt;
      lastKey_ = core::HandOverStep(seat_);
      return Raise(protocol::NextPlayerTurnEvent{seat_});
    default:
      return std::nullopt;
  }
}

}  // namespace ludo::load
