#pragma once
// The refereed match's own messages on the realtime service: the seats the server fixed, its
// commitment to the dice, the seeds the clients contributed, and the seed revealed at the end
// (docs/PROTOCOL.md, docs/REFEREE.md). Events the server raises itself carry kServerActor.
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Limits.h"
#include "protocol/MessageSchema.h"

namespace ludo::protocol::realtime {

/// The limits of the match messages' fields.
inline constexpr std::size_t kSeedHexLength = 64;
inline constexpr std::size_t kMatchIdLength = 64;
inline constexpr std::size_t kMatchSeats = 4;
inline constexpr std::size_t kMatchStepLength = 24;
inline constexpr std::size_t kMatchStepsMax = 20000;
inline constexpr std::int64_t kMatchGraceMaxMs = 24LL * 3600 * 1000;
inline constexpr std::int64_t kMatchCoinsMax = std::int64_t{1} << 50;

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
LUDO_FIELDS(FixedSeat, Field("actor", &Self::actor, Range{0, INT32_MAX}), Field("id", &Self::id, MaxLen{kMaxIdLength}),
            Field("name", &Self::name, MaxLen{kMaxIdLength}, kOptional),
            Field("avatar", &Self::avatar, Range{-1, 1000}, kOptional), Field("isBot", &Self::isBot, kOptional))

// ---- client to server ----

/// This device's contribution to the dice: 32 random bytes as 64 hex digits, sent once the seats
/// are fixed.
struct ContributeSeed {
  static constexpr std::string_view kOp = "seed";
  std::string matchId;
  std::string seed;
};
LUDO_FIELDS(ContributeSeed, Field("matchId", &Self::matchId, MaxLen{kMatchIdLength}),
            Field("seed", &Self::seed, MaxLen{kSeedHexLength}))

/// A seated device that fell out of step with the match (its own step was refused because the
/// server had already played it, or it was frozen meanwhile) asks for the running match again;
/// the server answers with a matchSnapshot to that device alone.
struct ResyncMatch {
  static constexpr std::string_view kOp = "resyncMatch";
  std::string matchId;
};
LUDO_FIELDS(ResyncMatch, Field("matchId", &Self::matchId, MaxLen{kMatchIdLength}))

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
LUDO_FIELDS(SeatsFixed, Field("matchId", &Self::matchId, MaxLen{kMatchIdLength}),
            Field("firstSeat", &Self::firstSeat, Range{0, kMatchSeats - 1}),
            Field("commitment", &Self::commitment, MaxLen{kSeedHexLength}),
            Field("seats", &Self::seats, MaxCount{kMatchSeats}, kOptional))
/// The contributed seeds the dice use, in seat order of the human seats, before the first roll.
struct MatchSeeds {
  static constexpr std::string_view kOp = "matchSeeds";
  std::string matchId;
  std::vector<std::string> seeds;
};
LUDO_FIELDS(MatchSeeds, Field("matchId", &Self::matchId, MaxLen{kMatchIdLength}),
            Field("seeds", &Self::seeds, MaxLen{kSeedHexLength}, MaxCount{kMatchSeats}))
/// The end of the match: the places (seat ids, first place first) and the revealed seed.
struct MatchReveal {
  static constexpr std::string_view kOp = "matchReveal";
  std::string matchId;
  std::string serverSeed;
  std::vector<std::string> places;
  /// Every step of the match in order (core/StepLog.h), so that each device keeps a record that can
  /// be replayed whole.
  std::vector<std::string> steps;
  /// Where the prizes stand: kPrizesPaid, kPrizesPending (a matchSettled follows) or kPrizesRefused.
  std::string prizes;
};
LUDO_FIELDS(MatchReveal, Field("matchId", &Self::matchId, MaxLen{kMatchIdLength}),
            Field("serverSeed", &Self::serverSeed, MaxLen{kSeedHexLength}),
            Field("places", &Self::places, MaxLen{kMaxIdLength}, MaxCount{kMatchSeats}),
            Field("steps", &Self::steps, MaxLen{kMatchStepLength}, MaxCount{kMatchStepsMax}, kOptional),
            Field("prizes", &Self::prizes, MaxLen{16}, kOptional, kOmitEmpty))

/// The prizes' states in matchReveal and matchSettled.
inline constexpr std::string_view kPrizesPaid = "paid";
inline constexpr std::string_view kPrizesPending = "pending";
inline constexpr std::string_view kPrizesRefused = "refused";

/// The match's money as the store took it, to each seated member for its own seat: `coins` won
/// (0 for no prize) and the wallet's `balance` after it (-1 when not known). Sent when the
/// prizes land; "refused" when the match was refunded instead (the stakes went back).
struct MatchSettled {
  static constexpr std::string_view kOp = "matchSettled";
  std::string matchId;
  std::string status;  ///< kPrizesPaid or kPrizesRefused
  std::int64_t coins = 0;
  std::int64_t balance = -1;
  std::string reason;  ///< with "refused": why, for people
};
LUDO_FIELDS(MatchSettled, Field("matchId", &Self::matchId, MaxLen{kMatchIdLength}),
            Field("status", &Self::status, MaxLen{16}),
            Field("coins", &Self::coins, Range{0, kMatchCoinsMax}, kOptional),
            Field("balance", &Self::balance, Range{-1, kMatchCoinsMax}, kOptional),
            Field("reason", &Self::reason, MaxLen{400}, kOptional, kOmitEmpty))

/// A notice from the server for the player to read (the server is restarting, a table is stopped).
struct ServerNotice {
  static constexpr std::string_view kOp = "serverNotice";
  std::string kind;  ///< kNoticeDraining or kNoticeTableStopped
  std::string text;
};
LUDO_FIELDS(ServerNotice, Field("kind", &Self::kind, MaxLen{32}), Field("text", &Self::text, MaxLen{400}, kOptional))
inline constexpr std::string_view kNoticeDraining = "draining";
inline constexpr std::string_view kNoticeTableStopped = "tableStopped";

inline constexpr std::string_view kSeatLostAway = "away";
inline constexpr std::string_view kSeatLostEnded = "ended";
/// A seat's connection dropped (`away`, kept for `graceMs` more) or it came back (to every member).
struct SeatAway {
  static constexpr std::string_view kOp = "seatAway";
  std::string matchId;
  int seat = 0;
  bool away = false;
  std::int64_t graceMs = 0;
};
LUDO_FIELDS(SeatAway, Field("matchId", &Self::matchId, MaxLen{kMatchIdLength}),
            Field("seat", &Self::seat, Range{0, kMatchSeats - 1}), Field("away", &Self::away),
            Field("graceMs", &Self::graceMs, Range{0, kMatchGraceMaxMs}, kOptional))
/// Sent after authOk to an account whose dropped seat is still kept: the room to rejoin.
struct SeatHeld {
  static constexpr std::string_view kOp = "seatHeld";
  std::string room;
  std::string matchId;
  int seat = 0;
  std::int64_t graceMs = 0;
};
LUDO_FIELDS(SeatHeld, Field("room", &Self::room, MaxLen{kMaxRoomNameLength}),
            Field("matchId", &Self::matchId, MaxLen{kMatchIdLength}),
            Field("seat", &Self::seat, Range{0, kMatchSeats - 1}),
            Field("graceMs", &Self::graceMs, Range{0, kMatchGraceMaxMs}, kOptional))
/// Sent after authOk to an account whose seat the server gave up while its device was away (the
/// hold passed, or the match ended meanwhile): what became of it, once.
struct SeatLost {
  static constexpr std::string_view kOp = "seatLost";
  std::string room;
  std::string matchId;
  std::string reason;      ///< kSeatLostAway (the match went on without it) or kSeatLostEnded
  int place = 0;           ///< 1 for first; 0 when the seat took none
  int seats = 0;           ///< the table's seats, bots too
  std::int64_t stake = 0;  ///< the stake this seat put on the table
  std::int64_t prize = 0;  ///< coins won; -1 while the prizes are not known yet
};
LUDO_FIELDS(SeatLost, Field("room", &Self::room, MaxLen{kMaxRoomNameLength}),
            Field("matchId", &Self::matchId, MaxLen{kMatchIdLength}),
            Field("reason", &Self::reason, MaxLen{16},
                  Check{[](std::string_view r) { return r == kSeatLostAway || r == kSeatLostEnded; },
                        ErrorCode::MalformedMessage, "reason must be \"away\" or \"ended\""}),
            Field("place", &Self::place, Range{0, kMatchSeats}), Field("seats", &Self::seats, Range{0, kMatchSeats}),
            Field("stake", &Self::stake, Range{0, kMatchCoinsMax}),
            Field("prize", &Self::prize, Range{-1, kMatchCoinsMax}))
/// The running match for a device that comes back to its seat (after seats and matchSeeds). The
/// device rebuilds its board by replaying `steps` on a fresh match of the seats; the other fields
/// say what that must give (docs/PROTOCOL.md lists the step texts).
struct MatchSnapshot {
  static constexpr std::string_view kOp = "matchSnapshot";
  std::string matchId;
  std::string board;  ///< the board's canonical text
  int turnSeat = 0;
  std::string phase;  ///< roll, choose, finish, handOver or over
  int rollValue = 0;
  std::int64_t clockMs = 0;         ///< until the server plays the turn's open step
  std::vector<std::string> places;  ///< seat ids, first place first
  std::vector<std::string> rolls;   ///< the dice record, "k:seat:face"
  std::vector<std::string> steps;   ///< every accepted step in order
};
LUDO_FIELDS(MatchSnapshot, Field("matchId", &Self::matchId, MaxLen{kMatchIdLength}),
            Field("board", &Self::board, MaxLen{4096}), Field("turnSeat", &Self::turnSeat, Range{0, kMatchSeats - 1}),
            Field("phase", &Self::phase, MaxLen{16}), Field("rollValue", &Self::rollValue, Range{0, 6}),
            Field("clockMs", &Self::clockMs, Range{0, kMatchGraceMaxMs}, kOptional),
            Field("places", &Self::places, MaxLen{kMaxIdLength}, MaxCount{kMatchSeats}),
            Field("rolls", &Self::rolls, MaxLen{kMatchStepLength}, MaxCount{kMatchStepsMax}),
            Field("steps", &Self::steps, MaxLen{kMatchStepLength}, MaxCount{kMatchStepsMax}))

}  // namespace ludo::protocol::realtime
