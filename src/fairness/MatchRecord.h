#pragma once
// What a device keeps of a refereed match so that its dice can be checked afterwards, as a JSON
// file (docs/FAIR_DICE.md lists the fields). The server keeps the same facts in its database.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fairness {

struct RecordSeat {
  std::string id;  ///< account id, or "_BOT" and the slot for a bot
  std::string name;
  bool isBot = false;
};

/// One roll as the server drew it: roll number k of the match, the seat (turn-order index), the face.
struct RecordRoll {
  std::uint64_t k = 0;
  int seat = 0;
  int value = 0;
  bool operator==(const RecordRoll&) const = default;
};

/// One pawn move: seat, pawn index 0..3 and the roll it used.
struct RecordMove {
  int seat = 0;
  int pawn = 0;
  int value = 0;
  bool operator==(const RecordMove&) const = default;
};

struct MatchRecord {
  /// 2 adds `firstSeat` and `steps`; a version 1 record (without them) is still read and checked.
  int version = 2;
  std::string matchId;
  std::string room;
  int mode = 0;
  std::vector<RecordSeat> seats;  ///< in turn order
  int firstSeat = 0;              ///< the seat that took the first turn
  std::string commitment;         ///< hex SHA-256 of the server seed
  /// The contributed seeds as the server announced them (hex, one per human seat in turn order).
  std::vector<std::string> clientSeeds;
  /// This device's own contribution (hex); the verifier checks it was used. Empty on the server.
  std::string ownSeed;
  std::vector<RecordRoll> rolls;
  std::vector<RecordMove> moves;
  std::string serverSeed;           ///< hex; empty until revealed at the end
  std::vector<std::string> places;  ///< seat ids, first place first
  /// Every step of the match in order, as the server accepted it (core/StepLog.h: rolls, moves,
  /// hand-overs, finishes, departures); what the whole-match check replays. Empty before the end.
  std::vector<std::string> steps;
  std::int64_t startedAtMs = 0;
  std::int64_t endedAtMs = 0;
};

std::string ToJson(const MatchRecord& record);
/// Nothing when the text is not a record (error says what is wrong).
std::optional<MatchRecord> FromJson(std::string_view text, std::string& error);

}  // namespace fairness
