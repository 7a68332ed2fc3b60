// SqlStore: the records of refereed matches.
#include <algorithm>
#include <boost/json.hpp>

#include "server/store/SqlStore.h"

namespace ludo::server {

using protocol::ErrorCode;
using protocol::MakeError;

namespace {

namespace json = boost::json;

// A lost connection is told apart because the caller can try again; other failures get a fixed
// text, and the database's own message in r.error is not passed on.
protocol::Error MatchDbError(const SqlResult& r) {
  if (r.connectionLost) return MakeError(ErrorCode::ServiceUnavailable, "the database is not reachable; try again");
  return MakeError(ErrorCode::Internal, "storage error");
}

// NULL and a column index past the end of the row both read as an empty string.
std::string Col(const SqlRow& row, std::size_t i) { return i < row.size() && row[i] ? *row[i] : std::string(); }
// Columns arrive as text. NULL becomes 0, but std::stoll throws on text that is not a number, so
// use this on integer columns only.
std::int64_t ColInt(const SqlRow& row, std::size_t i) {
  std::string s = Col(row, i);
  return s.empty() ? 0 : std::stoll(s);
}

std::string SeedsJson(const std::vector<std::string>& seeds) {
  json::array a;
  for (const auto& s : seeds) a.push_back(json::value(s));
  return json::serialize(a);
}
// Each roll becomes a three-element array in the order k, seat, value, so k 7 of seat 1 with value
// 6 is stored as [7,1,6]. ReadMatch takes the elements by position.
std::string RollsJson(const std::vector<StoredRoll>& rolls) {
  json::array a;
  for (const auto& r : rolls) a.push_back(json::array{r.k, r.seat, r.value});
  return json::serialize(a);
}
// Same shape as the rolls, but the order is seat, pawn, value.
std::string MovesJson(const std::vector<StoredMove>& moves) {
  json::array a;
  for (const auto& m : moves) a.push_back(json::array{m.seat, m.pawn, m.value});
  return json::serialize(a);
}

/// The lists were written by this store; anything unreadable reads as empty.
json::array ParseList(const std::string& text) {
  boost::system::error_code ec;
  json::value v = json::parse(text, ec);
  return !ec && v.is_array() ? v.get_array() : json::array{};
}
// The parser may hold an integer as signed or unsigned; other kinds, doubles included, count as 0.
std::int64_t Num(const json::value& v) { return v.is_int64() || v.is_uint64() ? v.to_number<std::int64_t>() : 0; }

// ReadMatch reads these columns by index, so a column added or moved here must change there too.
constexpr std::string_view kMatchColumns =
    "id, room, mode, table_type, is_private, stake, commitment, server_seed, client_seeds, rolls, moves, "
    "started_at_ms, ended_at_ms, referee_node, abandoned";

// Leaves the seats empty; the callers load them from match_seats. With withPlay false the rolls
// and moves stay empty too, and their JSON is not parsed.
StoredMatch ReadMatch(const SqlRow& row, bool withPlay) {
  StoredMatch m;
  m.id = Col(row, 0);
  m.room = Col(row, 1);
  m.mode = static_cast<int>(ColInt(row, 2));
  m.tableType = static_cast<int>(ColInt(row, 3));
  m.isPrivate = ColInt(row, 4) != 0;
  m.stake = ColInt(row, 5);
  m.commitment = Col(row, 6);
  m.serverSeed = Col(row, 7);
  for (const auto& v : ParseList(Col(row, 8)))
    if (v.is_string()) m.clientSeeds.emplace_back(v.get_string());
  if (withPlay) {
    for (const auto& v : ParseList(Col(row, 9)))
      if (v.is_array() && v.get_array().size() == 3)
        m.rolls.push_back(
            {Num(v.get_array()[0]), static_cast<int>(Num(v.get_array()[1])), static_cast<int>(Num(v.get_array()[2]))});
    for (const auto& v : ParseList(Col(row, 10)))
      if (v.is_array() && v.get_array().size() == 3)
        m.moves.push_back({static_cast<int>(Num(v.get_array()[0])), static_cast<int>(Num(v.get_array()[1])),
                           static_cast<int>(Num(v.get_array()[2]))});
  }
  m.startedAtMs = ColInt(row, 11);
  m.endedAtMs = ColInt(row, 12);
  m.refereeNode = Col(row, 13);
  m.abandoned = ColInt(row, 14) != 0;
  return m;
}

}  // namespace

// Writes the match row and its seats in one transaction, so a match is not left with part of its
// seats. The server seed, rolls, moves and end time are not inserted and take the schema's
// defaults; the end time must start at 0, the value by which the other methods know an unfinished
// match.
Result<Done> SqlStore::SaveMatchStart(const StoredMatch& m) {
  std::lock_guard lock(mutex_);
  if (SqlResult b = db_->Begin(); !b.ok) return MatchDbError(b);
  SqlResult r = db_->Execute(
      "INSERT INTO matches (id, room, mode, table_type, is_private, stake, commitment, client_seeds, started_at_ms, "
      "referee_node) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
      {m.id, m.room, std::int64_t{m.mode}, std::int64_t{m.tableType}, std::int64_t{m.isPrivate ? 1 : 0}, m.stake,
       m.commitment, SeedsJson(m.clientSeeds), m.startedAtMs, m.refereeNode});
  // The seat number is the index in m.seats, which is the turn order. The loop stops at the first
  // failure and leaves it in r for the check below.
  for (std::size_t i = 0; r.ok && i < m.seats.size(); ++i) {
    const StoredSeat& s = m.seats[i];
    r = db_->Execute(
        "INSERT INTO match_seats (match_id, seat, user_id, name, is_bot, place) VALUES ($1, $2, $3, $4, "
        "$5, $6)",
        {m.id, static_cast<std::int64_t>(i), s.userId, s.name, std::int64_t{s.isBot ? 1 : 0}, std::int64_t{s.place}});
  }
  if (!r.ok) {
    db_->Rollback();
    if (r.uniqueViolation) return MakeError(ErrorCode::InvalidRequest, "a match with this id is already recorded");
    return MatchDbError(r);
  }
  if (SqlResult c = db_->Commit(); !c.ok) return MatchDbError(c);
  return Done{};
}

// Ends a match only while ended_at_ms is 0, so this and AbandonMatch exclude each other: whichever
// updates the row first wins. m.endedAtMs must not be 0, or the match would still count as
// running.
Result<Done> SqlStore::SaveMatchEnd(const StoredMatch& m) {
  std::lock_guard lock(mutex_);
  if (SqlResult b = db_->Begin(); !b.ok) return MatchDbError(b);
  SqlResult r = db_->Execute(
      "UPDATE matches SET server_seed = $1, client_seeds = $2, rolls = $3, moves = $4, ended_at_ms = $5 "
      "WHERE id = $6 AND ended_at_ms = 0 RETURNING id",
      {m.serverSeed, SeedsJson(m.clientSeeds), RollsJson(m.rolls), MovesJson(m.moves), m.endedAtMs, m.id});
  // No returned row means that the WHERE clause matched nothing, though the statement itself
  // succeeded.
  if (r.ok && r.rows.empty()) {
    // Told apart: never started, or already ended (abandoned by a server that took its referee for gone).
    SqlResult known = db_->Execute("SELECT abandoned FROM matches WHERE id = $1", {m.id});
    db_->Rollback();
    if (!known.ok) return MatchDbError(known);
    if (known.rows.empty()) return MakeError(ErrorCode::NotFound, "no started match with id " + m.id);
    return MakeError(ErrorCode::WrongState, "match " + m.id +
                                                " has already ended (abandoned: its stakes went back); "
                                                "its result is not paid");
  }
  // The index is the key here, so the seats must be in the order that was given to SaveMatchStart.
  for (std::size_t i = 0; r.ok && i < m.seats.size(); ++i)
    r = db_->Execute("UPDATE match_seats SET place = $1 WHERE match_id = $2 AND seat = $3",
                     {std::int64_t{m.seats[i].place}, m.id, static_cast<std::int64_t>(i)});
  if (!r.ok) {
    db_->Rollback();
    return MatchDbError(r);
  }
  if (SqlResult c = db_->Commit(); !c.ok) return MatchDbError(c);
  return Done{};
}

// An unknown id is a success with an empty optional; only a database failure is an error.
Result<std::optional<StoredMatch>> SqlStore::GetMatch(const std::string& id) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute("SELECT " + std::string(kMatchColumns) + " FROM matches WHERE id = $1", {id});
  if (!r.ok) return MatchDbError(r);
  if (r.rows.empty()) return std::optional<StoredMatch>{};
  StoredMatch m = ReadMatch(r.rows[0], true);
  SqlResult seats =
      db_->Execute("SELECT user_id, name, is_bot, place FROM match_seats WHERE match_id = $1 ORDER BY seat", {id});
  if (!seats.ok) return MatchDbError(seats);
  for (const auto& row : seats.rows)
    m.seats.push_back({Col(row, 0), Col(row, 1), ColInt(row, 2) != 0, static_cast<int>(ColInt(row, 3))});
  return std::optional<StoredMatch>{std::move(m)};
}

// Newest first, with the id settling equal start times. The entries carry seats but no rolls or
// moves, and each match costs one more query for its seats.
Result<std::vector<StoredMatch>> SqlStore::ListMatches(int limit) {
  std::lock_guard lock(mutex_);
  SqlResult r =
      db_->Execute("SELECT " + std::string(kMatchColumns) + " FROM matches ORDER BY started_at_ms DESC, id LIMIT $1",
                   {std::int64_t{limit}});
  if (!r.ok) return MatchDbError(r);
  std::vector<StoredMatch> out;
  for (const auto& row : r.rows) {
    StoredMatch m = ReadMatch(row, false);
    SqlResult seats =
        db_->Execute("SELECT user_id, name, is_bot, place FROM match_seats WHERE match_id = $1 ORDER BY seat", {m.id});
    if (!seats.ok) return MatchDbError(seats);
    for (const auto& s : seats.rows)
      m.seats.push_back({Col(s, 0), Col(s, 1), ColInt(s, 2) != 0, static_cast<int>(ColInt(s, 3))});
    out.push_back(std::move(m));
  }
  return out;
}

Result<std::vector<std::string>> SqlStore::ListUnfinishedMatches(const std::string& refereeNode) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute(
      "SELECT id FROM matches WHERE ended_at_ms = 0 AND referee_node = $1 ORDER BY started_at_ms, id", {refereeNode});
  if (!r.ok) return MatchDbError(r);
  std::vector<std::string> out;
  for (const auto& row : r.rows) out.push_back(Col(row, 0));
  return out;
}

// Nodes with at least one unfinished match, each once; SweepGoneNodes then asks which of them are
// gone.
Result<std::vector<std::string>> SqlStore::ListUnfinishedMatchNodes() {
  std::lock_guard lock(mutex_);
  SqlResult r =
      db_->Execute("SELECT DISTINCT referee_node FROM matches WHERE ended_at_ms = 0 ORDER BY referee_node", {});
  if (!r.ok) return MatchDbError(r);
  std::vector<std::string> out;
  for (const auto& row : r.rows) out.push_back(Col(row, 0));
  return out;
}

// Marks the match ended and pays back its stakes in one transaction, so a failure at one seat
// undoes the whole and the match can be tried again. nowMs is raised to at least 1, since 0 would
// leave the match unfinished.
Result<std::vector<StakeRefund>> SqlStore::AbandonMatch(const std::string& id, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  if (SqlResult b = db_->Begin(); !b.ok) return MatchDbError(b);
  auto fail = [&](protocol::Error e) -> Result<std::vector<StakeRefund>> {
    db_->Rollback();
    return e;
  };
  // Taking the end is what makes this once only: the referee's own end and every other sweep
  // find the match ended (PostgreSQL re-reads the row after waiting on its lock).
  SqlResult took =
      db_->Execute("UPDATE matches SET ended_at_ms = $1, abandoned = 1 WHERE id = $2 AND ended_at_ms = 0 RETURNING id",
                   {std::max<std::int64_t>(nowMs, 1), id});
  if (!took.ok) return fail(MatchDbError(took));
  if (took.rows.empty()) {
    db_->Rollback();
    // Already ended or unknown: nothing to refund, and not an error.
    return std::vector<StakeRefund>{};
  }
  // The join keeps the seats whose user id is an account, and DISTINCT handles an account once
  // even if it holds two seats.
  SqlResult seats = db_->Execute(
      "SELECT DISTINCT s.user_id FROM match_seats s JOIN accounts a ON a.id = s.user_id "
      "WHERE s.match_id = $1 AND s.is_bot = 0 ORDER BY s.user_id",
      {id});
  if (!seats.ok) return fail(MatchDbError(seats));
  const std::string reference = ledger::MatchReference(id);
  std::vector<StakeRefund> out;
  for (const auto& row : seats.rows) {
    const std::string account = Col(row, 0);
    // What the stake really took: a wallet that held less paid less, and a start never settled took nothing.
    SqlResult charged = db_->Execute(
        "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE account_id = $1 AND reference = $2 AND reason IN ($3, $4)",
        {account, reference, std::string(ledger::kStake), std::string(ledger::kStakeRefund)});
    if (!charged.ok || charged.rows.empty()) return fail(MatchDbError(charged));
    // What was taken is negative in the ledger, what was given back positive. A stake of -100
    // gives owed 100; with a refund of 100 already booked the sum is 0 and the account is skipped.
    const std::int64_t owed = -ColInt(charged.rows[0], 0);
    if (owed <= 0) continue;
    SqlResult claim = db_->Execute(
        "INSERT INTO wallet_claims (claim_key, account_id, created_at_ms) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING "
        "RETURNING claim_key",
        {"stake refund:" + id + ":" + account, account, nowMs});
    if (!claim.ok) return fail(MatchDbError(claim));
    if (claim.rows.empty()) continue;  // refunded before (cannot happen while the end is taken once; kept as a guard)
    auto balance = LockedBalance(account);
    if (!balance) return fail(balance.error());
    // LockedBalance and PostLocked take no lock of their own; they rely on the mutex_ and the
    // transaction held here.
    auto posted = PostLocked(account, *balance, {{owed, std::string(ledger::kStakeRefund), reference}}, nowMs);
    if (!posted) return fail(posted.error());
    out.push_back({account, owed});
  }
  if (SqlResult c = db_->Commit(); !c.ok) return MatchDbError(c);
  return out;
}

}  // namespace ludo::server
