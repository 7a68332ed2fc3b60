/*
 * Writes match actions as a kind letter plus colon-separated numbers, and plays such texts back
 * onto a match. On the way back a step is parsed, its letter and number count pick the Match
 * action, and that action's outcome is reduced to true or a refusal naming the step.
 */
#include "core/StepLog.h"

#include <charconv>

namespace core {

namespace {

std::string Join(char kind, std::initializer_list<int> numbers) {
  std::string text(1, kind);
  for (int n : numbers) text += ":" + std::to_string(n);
  return text;
}

/// The numbers after the kind letter, or false when the text is not "K:n:n...".
bool Numbers(const std::string& step, std::vector<int>& out) {
  if (step.size() < 3 || step[1] != ':') return false;
  const char* p = step.data() + 2;
  const char* end = step.data() + step.size();
  while (p < end) {
    int n = 0;
    auto [next, ec] = std::from_chars(p, end, n);
    if (ec != std::errc() || next == p) return false;
    out.push_back(n);
    p = next;
    if (p < end) {
      if (*p != ':') return false;
      ++p;
      // Without this test a trailing colon, as in "r:1:", would end the loop and pass as valid.
      if (p == end) return false;
    }
  }
  return true;
}

template <typename T>
Outcome<bool> Done(const Outcome<T>& done, const std::string& step) {
  // The reason is kept unchanged, so callers can still tell refusals apart; only the text gains
  // the step.
  if (!done) return Refusal{done.refusal().reason, "step " + step + " refused: " + done.refusal().text};
  return true;
}

}  // namespace

std::string RollStep(int seat, int face) { return Join('r', {seat, face}); }
std::string MoveStep(int seat, int pawn, int value) { return Join('m', {seat, pawn, value}); }
std::string HandOverStep(int seat) { return Join('h', {seat}); }
std::string FinishStep(int seat) { return Join('f', {seat}); }
std::string LeaveStep(int seat) { return Join('l', {seat}); }

Outcome<bool> ApplyStep(Match& match, const std::string& step) {
  std::vector<int> n;
  const Refusal malformed{RefusalReason::BadValue, "\"" + step + "\" is not a step (r:, m:, h:, f: or l: and numbers)"};
  if (!Numbers(step, n)) return malformed;
  // Numbers has already required three characters, so step[0] exists.
  switch (step[0]) {
    case 'r':
      if (n.size() != 2) return malformed;
      return Done(match.ApplyRoll(n[0], n[1]), step);
    case 'm':
      if (n.size() != 3) return malformed;
      return Done(match.ApplyMove(n[0], n[1], n[2]), step);
    case 'h':
      if (n.size() != 1) return malformed;
      return Done(match.ApplyHandOver(n[0]), step);
    case 'f':
      if (n.size() != 1) return malformed;
      return Done(match.ApplyFinish(n[0]), step);
    case 'l':
      if (n.size() != 1) return malformed;
      return Done(match.ApplyLeave(n[0]), step);
    default:
      return malformed;
  }
}

Outcome<bool> ReplaySteps(Match& match, const std::vector<std::string>& steps) {
  // Steps applied before a refused one stay in the match; nothing is rolled back.
  for (const auto& step : steps)
    if (auto applied = ApplyStep(match, step); !applied) return applied;
  return true;
}

}  // namespace core
