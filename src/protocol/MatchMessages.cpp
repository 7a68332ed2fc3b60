#include "protocol/MatchMessages.h"

#include <boost/json.hpp>

#include "protocol/FrameReader.h"
#include "protocol/Limits.h"

namespace ludo::protocol::realtime {

namespace json = boost::json;

namespace {
constexpr std::size_t kSeedHexLength = 64;
constexpr std::size_t kMatchIdLength = 64;
constexpr std::size_t kSeatsMax = 4;
constexpr std::size_t kStepLength = 24;
constexpr std::size_t kStepsMax = 20000;
constexpr std::int64_t kGraceMaxMs = 24LL * 3600 * 1000;
constexpr std::int64_t kCoinsMax = std::int64_t{1} << 50;

// Keeps the order of the texts, which carries meaning: places run from the first place, and steps
// are replayed in turn. An empty vector gives [], so the key is still written.
json::array Texts(const std::vector<std::string>& texts) {
  json::array a;
  for (const auto& t : texts) a.emplace_back(t);
  return a;
}
}  // namespace

void Read(ObjectReader& r, ContributeSeed& m) {
  m.matchId = r.String("matchId", kMatchIdLength);
  m.seed = r.String("seed", kSeedHexLength);
}
void Write(json::object& o, const ContributeSeed& m) {
  o["matchId"] = m.matchId;
  o["seed"] = m.seed;
}

void Read(ObjectReader& r, ResyncMatch& m) { m.matchId = r.String("matchId", kMatchIdLength); }
void Write(json::object& o, const ResyncMatch& m) { o["matchId"] = m.matchId; }

void Read(ObjectReader& r, SeatsFixed& m) {
  m.matchId = r.String("matchId", kMatchIdLength);
  m.firstSeat = static_cast<int>(r.Int("firstSeat", 0, kSeatsMax - 1));
  m.commitment = r.String("commitment", kSeedHexLength);
  // Each seat has its own reader, so a failure in it must be copied to r, the one DecodeByOp
  // checks. With three seats and a bad second one, m.seats ends with one seat, r has failed and
  // the message is dropped.
  for (const json::object* s : r.ObjectList("seats", kSeatsMax)) {
    ObjectReader sr(*s);
    FixedSeat seat;
    seat.actor = static_cast<int>(sr.Int("actor", 0, INT32_MAX));
    seat.id = sr.String("id", kMaxIdLength);
    seat.name = sr.String("name", kMaxIdLength, false);
    // An absent avatar reads as -1, the same value a player's seat carries.
    seat.avatar = static_cast<int>(sr.Int("avatar", -1, 1000, false, -1));
    seat.isBot = sr.Bool("isBot", false, false);
    if (!sr.ok()) {
      r.Fail(sr.error().code, sr.error().message);
      return;
    }
    m.seats.push_back(std::move(seat));
  }
}
void Write(json::object& o, const SeatsFixed& m) {
  o["matchId"] = m.matchId;
  o["firstSeat"] = m.firstSeat;
  o["commitment"] = m.commitment;
  json::array seats;
  for (const auto& s : m.seats)
    seats.push_back(
        json::object{{"actor", s.actor}, {"id", s.id}, {"name", s.name}, {"avatar", s.avatar}, {"isBot", s.isBot}});
  o["seats"] = std::move(seats);
}

void Read(ObjectReader& r, MatchSeeds& m) {
  m.matchId = r.String("matchId", kMatchIdLength);
  m.seeds = r.StringList("seeds", kSeedHexLength, kSeatsMax);
}
void Write(json::object& o, const MatchSeeds& m) {
  o["matchId"] = m.matchId;
  o["seeds"] = Texts(m.seeds);
}

void Read(ObjectReader& r, MatchReveal& m) {
  m.matchId = r.String("matchId", kMatchIdLength);
  m.serverSeed = r.String("serverSeed", kSeedHexLength);
  m.places = r.StringList("places", kMaxIdLength, kSeatsMax);
  m.steps = r.StringList("steps", kStepLength, kStepsMax, false);
  m.prizes = r.String("prizes", 16, false);
}
void Write(json::object& o, const MatchReveal& m) {
  o["matchId"] = m.matchId;
  o["serverSeed"] = m.serverSeed;
  o["places"] = Texts(m.places);
  o["steps"] = Texts(m.steps);
  if (!m.prizes.empty()) o["prizes"] = m.prizes;
}

void Read(ObjectReader& r, MatchSettled& m) {
  m.matchId = r.String("matchId", kMatchIdLength);
  m.status = r.String("status", 16);
  m.coins = r.Int("coins", 0, std::int64_t{1} << 50, false, 0);
  m.balance = r.Int("balance", -1, std::int64_t{1} << 50, false, -1);
  m.reason = r.String("reason", 400, false);
}
void Write(json::object& o, const MatchSettled& m) {
  o["matchId"] = m.matchId;
  o["status"] = m.status;
  o["coins"] = m.coins;
  o["balance"] = m.balance;
  if (!m.reason.empty()) o["reason"] = m.reason;
}

void Read(ObjectReader& r, ServerNotice& m) {
  m.kind = r.String("kind", 32);
  m.text = r.String("text", 400, false);
}
void Write(json::object& o, const ServerNotice& m) {
  o["kind"] = m.kind;
  o["text"] = m.text;
}

void Read(ObjectReader& r, SeatAway& m) {
  m.matchId = r.String("matchId", kMatchIdLength);
  m.seat = static_cast<int>(r.Int("seat", 0, kSeatsMax - 1));
  m.away = r.Bool("away", false);
  // Optional: a seat that came back can be reported without it, which reads as 0.
  m.graceMs = r.Int("graceMs", 0, kGraceMaxMs, false, 0);
}
void Write(json::object& o, const SeatAway& m) {
  o["matchId"] = m.matchId;
  o["seat"] = m.seat;
  o["away"] = m.away;
  o["graceMs"] = m.graceMs;
}

void Read(ObjectReader& r, SeatHeld& m) {
  m.room = r.String("room", kMaxRoomNameLength);
  m.matchId = r.String("matchId", kMatchIdLength);
  m.seat = static_cast<int>(r.Int("seat", 0, kSeatsMax - 1));
  m.graceMs = r.Int("graceMs", 0, kGraceMaxMs, false, 0);
}
void Write(json::object& o, const SeatHeld& m) {
  o["room"] = m.room;
  o["matchId"] = m.matchId;
  o["seat"] = m.seat;
  o["graceMs"] = m.graceMs;
}

void Read(ObjectReader& r, SeatLost& m) {
  m.room = r.String("room", kMaxRoomNameLength);
  m.matchId = r.String("matchId", kMatchIdLength);
  m.reason = r.String("reason", 16);
  if (r.ok() && m.reason != kSeatLostAway && m.reason != kSeatLostEnded)
    r.Fail(ErrorCode::MalformedMessage, "reason must be \"away\" or \"ended\"");
  m.place = static_cast<int>(r.Int("place", 0, kSeatsMax));
  m.seats = static_cast<int>(r.Int("seats", 0, kSeatsMax));
  m.stake = r.Int("stake", 0, kCoinsMax);
  m.prize = r.Int("prize", -1, kCoinsMax);
}
void Write(json::object& o, const SeatLost& m) {
  o["room"] = m.room;
  o["matchId"] = m.matchId;
  o["reason"] = m.reason;
  o["place"] = m.place;
  o["seats"] = m.seats;
  o["stake"] = m.stake;
  o["prize"] = m.prize;
}

void Read(ObjectReader& r, MatchSnapshot& m) {
  m.matchId = r.String("matchId", kMatchIdLength);
  m.board = r.String("board", 4096);
  m.turnSeat = static_cast<int>(r.Int("turnSeat", 0, kSeatsMax - 1));
  m.phase = r.String("phase", 16);
  // 0 is allowed beside the die faces 1 to 6.
  m.rollValue = static_cast<int>(r.Int("rollValue", 0, 6));
  m.clockMs = r.Int("clockMs", 0, kGraceMaxMs, false, 0);
  m.places = r.StringList("places", kMaxIdLength, kSeatsMax);
  // A roll such as "12:3:6" takes 6 of the 24 characters. At 20000 entries a list can hold up to
  // 480,000 characters.
  m.rolls = r.StringList("rolls", kStepLength, kStepsMax);
  m.steps = r.StringList("steps", kStepLength, kStepsMax);
}
void Write(json::object& o, const MatchSnapshot& m) {
  o["matchId"] = m.matchId;
  o["board"] = m.board;
  o["turnSeat"] = m.turnSeat;
  o["phase"] = m.phase;
  o["rollValue"] = m.rollValue;
  o["clockMs"] = m.clockMs;
  o["places"] = Texts(m.places);
  o["rolls"] = Texts(m.rolls);
  o["steps"] = Texts(m.steps);
}

}  // namespace ludo::protocol::realtime
