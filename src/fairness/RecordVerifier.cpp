#include "fairness/RecordVerifier.h"

#include <sodium.h>

#include <charconv>
#include <optional>

#include "core/Match.h"
#include "core/StepLog.h"
#include "fairness/DiceDerivation.h"

namespace fairness {

namespace {

/// The numbers of a step text "K:n:n...", or nothing when it is not one.
std::optional<std::vector<int>> StepNumbers(const std::string& step, char kind) {
  if (step.size() < 3 || step[0] != kind || step[1] != ':') return std::nullopt;
  std::vector<int> out;
  const char* p = step.data() + 2;
  const char* end = step.data() + step.size();
  while (p < end) {
    int n = 0;
    auto [next, ec] = std::from_chars(p, end, n);
    if (ec != std::errc() || next == p) return std::nullopt;
    out.push_back(n);
    p = next;
    if (p < end && *p++ != ':') return std::nullopt;
  }
  return out;
}

std::string SeatName(const core::Match& match, int seat) {
  return "seat " + std::to_string(seat) + " (" + match.SeatId(seat) + ")";
}

/// The places the rules give at the end of the replay: the seats placed in order, then the seats
/// still playing in seat order (a match closed before its end places them so).
std::vector<std::string> PlacesOf(const core::Match& match) {
  std::vector<std::string> places;
  for (int seat : match.Places()) places.push_back(match.SeatId(seat));
  for (int seat = 0; seat < match.SeatCount(); ++seat)
    if (match.Playing(seat)) places.push_back(match.SeatId(seat));
  return places;
}

/// Replays the record's steps: each roll and move in the lists where the steps have it, each step
/// allowed by the rules where it stands. Empty when all holds, else what is wrong and where.
std::string ReplaySteps(const MatchRecord& record, core::Match& match) {
  std::size_t roll = 0, move = 0;
  for (std::size_t i = 0; i < record.steps.size(); ++i) {
    const std::string& step = record.steps[i];
    std::string where = "step " + std::to_string(i + 1) + " (" + step + ")";
    if (auto r = StepNumbers(step, 'r')) {
      if (r->size() != 2) return where + " is not a roll step";
      if (roll >= record.rolls.size()) return where + " is a roll that the record's list of rolls leaves out";
      const RecordRoll& listed = record.rolls[roll];
      if (listed.k != roll || listed.seat != (*r)[0] || listed.value != (*r)[1])
        return where + " is roll " + std::to_string(roll) + ", but the list of rolls has roll " +
               std::to_string(listed.k) + " of seat " + std::to_string(listed.seat) + " showing " +
               std::to_string(listed.value) + " there";
      where += ", roll " + std::to_string(roll);
      ++roll;
    } else if (auto m = StepNumbers(step, 'm')) {
      if (m->size() != 3) return where + " is not a move step";
      if (move >= record.moves.size()) return where + " is a move that the record's list of moves leaves out";
      const RecordMove& listed = record.moves[move];
      if (listed.seat != (*m)[0] || listed.pawn != (*m)[1] || listed.value != (*m)[2])
        return where + " is move " + std::to_string(move + 1) + ", but the list of moves has seat " +
               std::to_string(listed.seat) + " moving pawn " + std::to_string(listed.pawn) + " by " +
               std::to_string(listed.value) + " there";
      where += ", move " + std::to_string(move + 1);
      ++move;
    }
    auto applied = core::ApplyStep(match, step);
    if (!applied) return where + " breaks the rules: " + applied.refusal().text;
  }
  if (roll != record.rolls.size())
    return "the list of rolls has " + std::to_string(record.rolls.size() - roll) + " roll(s) the match never made";
  if (move != record.moves.size())
    return "the list of moves has " + std::to_string(record.moves.size() - move) + " move(s) the match never made";
  return {};
}

/// A record without its steps: the turns are rebuilt from the rolls and moves by the rules (each
/// roll the turn seat's, each move its seat's with that roll). Departures are not in such a record,
/// so a match that lost a player cannot be checked whole this way.
std::string RebuildTurns(const MatchRecord& record, core::Match& match) {
  std::size_t roll = 0, move = 0;
  bool recordEnds = false;  // a match closed before its end stops at a roll nobody made
  while (!match.Over() && !recordEnds) {
    const int seat = match.TurnSeat();
    switch (match.phase()) {
      case core::Phase::Roll: {
        if (roll == record.rolls.size()) {
          recordEnds = true;
          break;
        }
        const RecordRoll& r = record.rolls[roll];
        if (r.seat != seat)
          return "roll " + std::to_string(r.k) + " is given to seat " + std::to_string(r.seat) + ", but it was " +
                 SeatName(match, seat) + "'s turn (a record without its steps cannot show departures)";
        auto rolled = match.ApplyRoll(seat, r.value);
        if (!rolled) return "roll " + std::to_string(r.k) + " breaks the rules: " + rolled.refusal().text;
        ++roll;
        break;
      }
      case core::Phase::Choose: {
        if (move == record.moves.size())
          return "the moves end while " + SeatName(match, seat) + " still had a pawn to move";
        const RecordMove& m = record.moves[move];
        if (m.seat != seat || m.value != match.RollValue())
          return "move " + std::to_string(move + 1) + " is seat " + std::to_string(m.seat) + "'s with " +
                 std::to_string(m.value) + ", but " + SeatName(match, seat) + " was to move with " +
                 std::to_string(match.RollValue());
        auto moved = match.ApplyMove(seat, m.pawn, m.value);
        if (!moved) return "move " + std::to_string(move + 1) + " breaks the rules: " + moved.refusal().text;
        ++move;
        break;
      }
      case core::Phase::Finish:
        match.ApplyFinish(seat);
        break;
      case core::Phase::HandOver:
        match.ApplyHandOver(seat);
        break;
      case core::Phase::Over:
        break;
    }
  }
  if (roll != record.rolls.size())
    return "the list of rolls has " + std::to_string(record.rolls.size() - roll) + " roll(s) after the match ended";
  if (move != record.moves.size())
    return "the list of moves has " + std::to_string(record.moves.size() - move) + " move(s) the rolls never allowed";
  return {};
}

/// The whole match on the rules core: seats and turn order, every roll the turn seat's, every
/// move legal for its roll, no roll missing, and the places the rules decide. Empty when it holds.
std::string CheckWholeMatch(const MatchRecord& record) {
  if (record.mode < 0 || record.mode > 2) return "the record's mode " + std::to_string(record.mode) + " is unknown";
  core::MatchSetup setup;
  setup.mode = static_cast<core::Mode>(record.mode);
  for (const auto& s : record.seats) setup.seats.push_back({s.id, s.isBot});
  setup.firstSeat = record.firstSeat;
  auto made = core::Match::Create(setup);
  if (!made) return "the record's seats do not make a match: " + made.refusal().text;
  core::Match& match = made.value();
  std::string wrong = record.steps.empty() ? RebuildTurns(record, match) : ReplaySteps(record, match);
  if (!wrong.empty()) return wrong;
  std::vector<std::string> places = PlacesOf(match);
  if (places != record.places) {
    std::string said, rules;
    for (const auto& p : record.places) said += (said.empty() ? "" : ", ") + p;
    for (const auto& p : places) rules += (rules.empty() ? "" : ", ") + p;
    return "the record's places (" + said + ") are not the ones the match gives (" + rules + ")";
  }
  return {};
}

}  // namespace

Verdict VerifyRecord(const MatchRecord& record) {
  if (record.serverSeed.empty())
    return {false, "the server has not revealed its seed for this match, so its dice cannot be checked"};
  auto serverSeed = SeedFromHex(record.serverSeed);
  if (!serverSeed) return {false, "the revealed server seed is not 64 hex digits"};
  if (ToHex(Commit(*serverSeed)) != record.commitment)
    return {false,
            "the revealed server seed does not match the commitment published before the first roll: "
            "the dice were NOT fair"};
  std::vector<Seed> seeds;
  for (std::size_t i = 0; i < record.clientSeeds.size(); ++i) {
    auto seed = SeedFromHex(record.clientSeeds[i]);
    if (!seed) return {false, "client seed " + std::to_string(i) + " is not 64 hex digits"};
    seeds.push_back(*seed);
  }
  if (!record.ownSeed.empty()) {
    bool used = false;
    for (const auto& s : record.clientSeeds) used = used || s == record.ownSeed;
    if (!used) return {false, "this device's seed was left out of the dice: the dice were NOT fair"};
  }
  DiceDerivation dice(*serverSeed, std::move(seeds));
  std::uint64_t next = 0;
  for (std::size_t i = 0; i < record.rolls.size(); ++i) {
    const RecordRoll& roll = record.rolls[i];
    if (roll.k != next)
      return {false, "roll " + std::to_string(next) + " is missing from the record (the next one listed is roll " +
                         std::to_string(roll.k) + ")"};
    next = roll.k + 1;
    int expected = dice.Roll(roll.k);
    if (roll.value != expected)
      return {false, "roll " + std::to_string(roll.k) + " showed " + std::to_string(roll.value) +
                         " but the seeds give " + std::to_string(expected) + ": the dice were NOT fair"};
  }
  if (std::string wrong = CheckWholeMatch(record); !wrong.empty())
    return {false, "the dice are fair, but the match does not follow the rules: " + wrong};
  // Short enough for the results window's two lines.
  return {true, "all " + std::to_string(record.rolls.size()) +
                    " rolls match the server's commitment and the seeds; the match follows the rules"};
}

}  // namespace fairness
