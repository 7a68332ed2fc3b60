#include "server/admin/MatchesCommand.h"

#include <iostream>

namespace ludo::server {

namespace {

const char* ModeName(int mode) {
  switch (mode) {
    case 0:
      return "Classic";
    case 1:
      return "Master";
    case 2:
      return "Quick";
    default:
      return "?";
  }
}

// Lists the seats by finishing place, not by seat order. With A in place 2, B in place 1 and C in
// place 0, the result is "1:B 2:A": the count starts at 1, so a seat without a place is left out.
// Seats that share a place are all listed, and a match with no places gives "-".
std::string Places(const StoredMatch& m) {
  std::string out;
  for (int place = 1; place <= static_cast<int>(m.seats.size()); ++place)
    for (const auto& s : m.seats)
      if (s.place == place) out += (out.empty() ? "" : " ") + std::to_string(place) + ":" + s.userId;
  return out.empty() ? "-" : out;
}

/// "running", the end time, or the end time marked abandoned (its referee died; stakes refunded).
std::string Ended(const StoredMatch& m, const char* running) {
  // An end time of 0 means the match has not ended, and it hides the abandoned flag.
  if (m.endedAtMs == 0) return running;
  return std::to_string(m.endedAtMs) + (m.abandoned ? " abandoned" : "");
}

}  // namespace

int RunMatchesCommand(Store& store, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() >= 2 && args[1] == "list") {
    auto list = store.ListMatches(100);
    if (!list) {
      err << "ludo-server: " << list.error().message << "\n";
      return 1;
    }
    out << "ID\tROOM\tMODE\tSTAKE\tSTARTED_MS\tENDED_MS\tSEATS\tPLACES\n";
    for (const auto& m : *list) {
      std::string seats;
      for (const auto& s : m.seats) seats += (seats.empty() ? "" : ",") + s.userId;
      out << m.id << "\t" << m.room << "\t" << ModeName(m.mode) << "\t" << m.stake << "\t" << m.startedAtMs << "\t"
          << Ended(m, "running") << "\t" << seats << "\t" << Places(m) << "\n";
    }
    if (list->empty()) out << "no match recorded\n";
    return 0;
  }
  if (args.size() >= 3 && args[1] == "show") {
    auto got = store.GetMatch(args[2]);
    if (!got) {
      err << "ludo-server: " << got.error().message << "\n";
      return 1;
    }
    if (!got->has_value()) {
      err << "ludo-server: no match with id " << args[2] << "; see `ludo-server admin matches list`\n";
      return 1;
    }
    const StoredMatch& m = **got;
    out << "match " << m.id << "\nroom " << m.room << "\nmode " << ModeName(m.mode) << "\ntable type " << m.tableType
        << (m.isPrivate ? " (private)" : "") << "\nstake " << m.stake << "\nstarted " << m.startedAtMs << "\nended "
        << Ended(m, "(running)") << "\nreferee " << (m.refereeNode.empty() ? "-" : m.refereeNode) << " epoch "
        << m.epoch << "\nmoney " << m.moneyState << "\n";
    if (m.abandoned)
      out << "abandoned: its referee went away mid-match; every human seat's stake was refunded (\"stake refund\")\n";
    for (std::size_t i = 0; i < m.seats.size(); ++i) {
      const StoredSeat& s = m.seats[i];
      out << "seat " << i << " " << s.userId << " " << s.name << (s.isBot ? " (bot)" : "")
          << (s.refused ? " (refused: could not hold the stake)" : "") << " place "
          << (s.place == 0 ? std::string("-") : std::to_string(s.place)) << " held " << s.held << "\n";
    }
    out << "commitment " << m.commitment << "\nserver seed " << (m.serverSeed.empty() ? "(not revealed)" : m.serverSeed)
        << "\n";
    for (const auto& c : m.clientSeeds) out << "client seed " << c << "\n";
    out << "rolls";
    for (const auto& r : m.rolls) out << " " << r.k << ":" << r.seat << "=" << r.value;
    out << "\nmoves";
    for (const auto& mv : m.moves) out << " " << mv.seat << "/" << mv.pawn << "+" << mv.value;
    out << "\n";
    return 0;
  }
  err << "usage: ludo-server admin matches list|show ID --db DB\n";
  return 2;
}

int RunMatchesCommand(Store& store, const std::vector<std::string>& args) {
  return RunMatchesCommand(store, args, std::cout, std::cerr);
}

}  // namespace ludo::server
