#pragma once
// The refereed match's own messages on the realtime service: the seats the server fixed, its
// commitment to the dice, the seeds the clients contributed, and the seed revealed at the end
// (docs/PROTOCOL.md, docs/REFEREE.md). Events the server raises itself carry kServerActor.
#include <string>
#include <vector>

namespace ludo::protocol {
class ObjectReader;
}
namespace boost::json {
class object;
}

namespace ludo::protocol::realtime {

/// The sender of an event that the server raises itself (a roll it drew, a bot's or a timed-out
/// seat's move or hand-over). No member of a room ever has this actor number.
inline constexpr int kServerActor = 0;

/// One seat of the table as the server fixed it, in turn order.
struct FixedSeat {
  int actor = 0;   ///< the member's actor number; 0 for a bot
  std::string id;  ///< account id, or "_BOT" and the opponent slot
  std::string name;
  int avatar = -1;  ///< a bot's avatar index; -1 for a player (whose profile has it)
  bool isBot = false;
  bool operator==(const FixedSeat&) const = default;
};

// ---- client to server ----

/// This device's contribution to the dice: 32 random bytes as 64 hex digits, sent once the seats
/// are fixed.
struct ContributeSeed {
  static constexpr std::string_view kOp = "seed";
  std::string matchId;
  std::string seed;
};

// ---- server to client ----

/// Sent once to every member when the room closes for its match: the whole table, the seat that
/// moves first and the server's commitment (SHA-256 of its secret seed, hex).
struct SeatsFixed {
  static constexpr std::string_view kOp = "seats";
  std::string matchId;
  std::vector<FixedSeat> seats;
  int firstSeat = 0;
  std::string commitment;
};
/// The contributed seeds the dice use, in seat order of the human seats, before the first roll.
struct MatchSeeds {
  static constexpr std::string_view kOp = "matchSeeds";
  std::string matchId;
  std::vector<std::string> seeds;
};
/// The end of the match: the places (seat ids, first place first) and the revealed seed.
struct MatchReveal {
  static constexpr std::string_view kOp = "matchReveal";
  std::string matchId;
  std::string serverSeed;
  std::vector<std::string> places;
};

void Read(ObjectReader& r, ContributeSeed& m);
void Write(boost::json::object& o, const ContributeSeed& m);
void Read(ObjectReader& r, SeatsFixed& m);
void Write(boost::json::object& o, const SeatsFixed& m);
void Read(ObjectReader& r, MatchSeeds& m);
void Write(boost::json::object& o, const MatchSeeds& m);
void Read(ObjectReader& r, MatchReveal& m);
void Write(boost::json::object& o, const MatchReveal& m);

}  // namespace ludo::protocol::realtime
