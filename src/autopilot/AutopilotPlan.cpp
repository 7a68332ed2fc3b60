#include "autopilot/AutopilotPlan.h"

#include <map>

namespace autopilot {

namespace {
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}
}  // namespace

std::optional<std::vector<PlanStep>> ParsePlan(const std::string& text, std::string& error) {
  static const std::map<std::string, size_t> arity{
      {"guest", 0},          {"register", 3},      {"email", 2},   {"reset", 1},  {"table", 3},
      {"private-create", 2}, {"private-join", 1},  {"offline", 2}, {"chat", 1},   {"friends", 0},
      {"challenge", 1},      {"accept-invite", 0}, {"shop", 0},    {"redeem", 0}, {"auto", 0},
      {"idle", 0},           {"leave", 0},         {"quit", 0},    {"social", 1}, {"link", 1},
      {"show", 1},           {"again", 0},         {"video", 0},   {"drop", 0},   {"leave-match", 0}};
  std::vector<PlanStep> steps;
  if (text.empty()) return steps;
  for (const auto& item : Split(text, ';')) {
    if (item.empty()) continue;
    auto parts = Split(item, ':');
    PlanStep step{parts[0], {parts.begin() + 1, parts.end()}};
    auto known = arity.find(step.kind);
    if (known == arity.end()) {
      error = "unknown plan step \"" + step.kind + "\"";
      return std::nullopt;
    }
    // A private room's creator may name how many players to wait for (default 2).
    bool optionalSeats = step.kind == "private-create" && step.args.size() == 3;
    if (step.args.size() != known->second && !optionalSeats) {
      error = "plan step \"" + step.kind + "\" takes " + std::to_string(known->second) + " arguments";
      return std::nullopt;
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace autopilot
