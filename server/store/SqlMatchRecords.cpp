// SqlStore: the records of refereed matches.
#include <algorithm>
#include <boost/json.hpp>
#include <map>

#include "protocol/Economy.h"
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

std::string TextsJson(const std::vector<std::string>& seeds) {
  json::array a;
  for (const auto& s : seeds) a.push_back(json::value(s));
  return json::serialize(a);
}
std::string RollsJson(const std::vector<StoredRoll>& rolls) {
  json::array a;
  for (const auto& r : rolls) a.push_back(json::array{r.k, r.seat, r.value});
  return json::serialize(a);
}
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

constexpr std::string_view kMatchColumns =
    "id, room, mode, table_type, is_private, stake, commitment, server_seed, client_seeds, rolls, moves, "
    "started_at_ms, ended_at_ms, referee_node, abandoned, epoch, money_state, first_seat, steps";
constexpr std::string_view kSeatColumns = "user_id, name, is_bot, place, refused, held";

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
  m.epoch = ColInt(row, 15);
  m.moneyState = Col(row, 16);
  m.firstSeat = static_cast<int>(ColInt(row, 17));
  if (withPlay)
    for (const auto& v : ParseList(Col(row, 18)))
      if (v.is_string()) m.steps.emplace_back(v.get_string());
  return m;
}

StoredSeat ReadSeat(const SqlRow& row) {
  return {Col(row, 0),         Col(row, 1),   ColInt(row, 2) != 0, static_cast<int>(ColInt(row, 3)),
          ColInt(row, 4) != 0, ColInt(row, 5)};
}

/// A counter of the user data read inside the transaction, plus `add`.
std::string Counter(const SqlResult& r, std::int64_t add) {
  std::int64_t n = 0;
  if (r.ok && !r.rows.empty()) {
    std::string text = Col(r.rows[0], 0);
    try {
      n = text.empty() ? 0 : std::stoll(text);
    } catch (const std::exception&) {
      n = 0;
    }
  }
  return std::to_string(n + add);
}

std::string Fenced(const std::string& node, std::int64_t fence, std::int64_t epoch) {
  return "node '" + node + "' is fenced below epoch " + std::to_string(fence) + " and this match is of epoch " +
         std::to_string(epoch) + ": its lease was lost, so its matches are refunded elsewhere";
}

}  // namespace

Result<std::optional<StoredMatch>> SqlStore::GetMatch(const std::string& id) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute("SELECT " + std::string(kMatchColumns) + " FROM matches WHERE id = $1", {id});
  if (!r.ok) return MatchDbError(r);
  if (r.rows.empty()) return std::optional<StoredMatch>{};
  StoredMatch m = ReadMatch(r.rows[0], true);
  auto seats = SeatsLocked(id);
  if (!seats) return seats.error();
  m.seats = std::move(*seats);
  return std::optional<StoredMatch>{std::move(m)};
}

Result<std::vector<StoredMatch>> SqlStore::ListMatches(int limit) {
  std::lock_guard lock(mutex_);
  SqlResult r =
      db_->Execute("SELECT " + std::string(kMatchColumns) + " FROM matches ORDER BY started_at_ms DESC, id LIMIT $1",
                   {std::int64_t{limit}});
  if (!r.ok) return MatchDbError(r);
  std::vector<StoredMatch> out;
  for (const auto& row : r.rows) {
    StoredMatch m = ReadMatch(row, false);
    auto seats = SeatsLocked(m.id);
    if (!seats) return seats.error();
    m.seats = std::move(*seats);
    out.push_back(std::move(m));
  }
  return out;
}

Result<std::vector<std::string>> SqlStore::ListUnfinishedMatches(const std::string& refereeNode) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute(
      "SELECT id FROM matches WHERE money_state = 'seated' AND referee_node = $1 ORDER BY started_at_ms, id",
      {refereeNode});
  if (!r.ok) return MatchDbError(r);
  std::vector<std::string> out;
  for (const auto& row : r.rows) out.push_back(Col(row, 0));
  return out;
}

Result<std::vector<std::string>> SqlStore::ListUnfinishedMatchNodes() {
  std::lock_guard lock(mutex_);
  SqlResult r =
      db_->Execute("SELECT DISTINCT referee_node FROM matches WHERE money_state = 'seated' ORDER BY referee_node", {});
  if (!r.ok) return MatchDbError(r);
  std::vector<std::string> out;
  for (const auto& row : r.rows) out.push_back(Col(row, 0));
  return out;
}

Result<std::vector<StoredSeat>> SqlStore::SeatsLocked(const std::string& matchId) {
  SqlResult r = db_->Execute(
      "SELECT " + std::string(kSeatColumns) + " FROM match_seats WHERE match_id = $1 ORDER BY seat", {matchId});
  if (!r.ok) return MatchDbError(r);
  std::vector<StoredSeat> out;
  for (const auto& row : r.rows) out.push_back(ReadSeat(row));
  return out;
}

Result<std::int64_t> SqlStore::NodeFenceLocked(const std::string& node) {
  SqlResult r = db_->Execute("SELECT min_epoch FROM node_fences WHERE node = $1", {node});
  if (!r.ok) return MatchDbError(r);
  return r.rows.empty() ? std::int64_t{0} : ColInt(r.rows[0], 0);
}

Result<std::vector<MatchPrize>> SqlStore::PaidPrizesLocked(const std::string& matchId) {
  SqlResult r = db_->Execute(
      "SELECT account_id, amount, balance_after FROM ledger WHERE reference = $1 AND reason = $2 ORDER BY id",
      {ledger::MatchReference(matchId), std::string(ledger::kPrize)});
  if (!r.ok) return MatchDbError(r);
  std::vector<MatchPrize> out;
  for (const auto& row : r.rows) out.push_back({Col(row, 0), ColInt(row, 1), ColInt(row, 2)});
  return out;
}

Result<MatchHold> SqlStore::HoldMatch(const StoredMatch& m, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  if (SqlResult b = db_->Begin(); !b.ok) return MatchDbError(b);
  auto fail = [&](protocol::Error e) -> Result<MatchHold> {
    db_->Rollback();
    return e;
  };
  auto fence = NodeFenceLocked(m.refereeNode);
  if (!fence) return fail(fence.error());
  if (m.epoch < *fence)
    return fail(MakeError(ErrorCode::WrongState, Fenced(m.refereeNode, *fence, m.epoch) + "; nothing was held"));
  SqlResult known = db_->Execute("SELECT 1 FROM matches WHERE id = $1", {m.id});
  if (!known.ok) return fail(MatchDbError(known));
  if (!known.rows.empty()) {
    db_->Rollback();
    return MatchHold{true, {}};  // only a hold writes the record: it was held before
  }
  const std::int64_t stake = std::max<std::int64_t>(m.stake, 0);
  // What each account must hold (an account at two seats holds two stakes), locked in id order so
  // that two holds over the same accounts never wait on each other crosswise.
  std::map<std::string, std::int64_t> owed;
  for (const auto& s : m.seats)
    if (!s.isBot && !s.refused) owed[s.userId] += stake;
  std::map<std::string, std::optional<std::int64_t>> balances;
  std::vector<ShortWallet> shortSeats;
  for (const auto& [account, amount] : owed) {
    SqlResult exists = db_->Execute("SELECT 1 FROM accounts WHERE id = $1", {account});
    if (!exists.ok) return fail(MatchDbError(exists));
    if (exists.rows.empty()) {
      if (amount > 0) shortSeats.push_back({account, 0});
      continue;
    }
    auto balance = LockedBalance(account);
    if (!balance) return fail(balance.error());
    if (balance->value_or(0) < amount) shortSeats.push_back({account, balance->value_or(0)});
    balances[account] = *balance;
  }
  if (!shortSeats.empty()) {
    db_->Rollback();
    return MatchHold{false, std::move(shortSeats)};
  }
  SqlResult r = db_->Execute(
      "INSERT INTO matches (id, room, mode, table_type, is_private, stake, commitment, client_seeds, started_at_ms, "
      "referee_node, epoch, money_state, first_seat) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)",
      {m.id, m.room, std::int64_t{m.mode}, std::int64_t{m.tableType}, std::int64_t{m.isPrivate ? 1 : 0}, stake,
       m.commitment, TextsJson(m.clientSeeds), m.startedAtMs, m.refereeNode, m.epoch, std::string(money::kSeated),
       std::int64_t{m.firstSeat}});
  if (!r.ok) {
    db_->Rollback();
    // Another server seated the same id in between: its hold is the first outcome.
    if (r.uniqueViolation) return MatchHold{true, {}};
    return MatchDbError(r);
  }
  for (std::size_t i = 0; i < m.seats.size(); ++i) {
    const StoredSeat& s = m.seats[i];
    const bool holds = !s.isBot && !s.refused && balances.contains(s.userId);
    SqlResult seat = db_->Execute(
        "INSERT INTO match_seats (match_id, seat, user_id, name, is_bot, place, refused, held) "
        "VALUES ($1, $2, $3, $4, $5, 0, $6, $7)",
        {m.id, static_cast<std::int64_t>(i), s.userId, s.name, std::int64_t{s.isBot ? 1 : 0},
         std::int64_t{s.refused ? 1 : 0}, holds ? stake : std::int64_t{0}});
    if (!seat.ok) return fail(MatchDbError(seat));
  }
  const std::string reference = ledger::MatchReference(m.id);
  for (const auto& [account, balance] : balances) {
    std::vector<WalletChange::Delta> deltas;
    if (owed[account] > 0) deltas.push_back({-owed[account], std::string(ledger::kStake), reference});
    auto posted = PostLocked(account, balance, deltas, nowMs);
    if (!posted) return fail(posted.error());
    SqlResult played =
        db_->Execute("SELECT value FROM user_data WHERE account_id = $1 AND data_key = 'GamesPlayed'", {account});
    if (!played.ok) return fail(MatchDbError(played));
    if (auto w = PutUserDataLocked(account, "GamesPlayed", Counter(played, 1), nowMs); !w) return fail(w.error());
  }
  if (SqlResult c = db_->Commit(); !c.ok) return MatchDbError(c);
  return MatchHold{true, {}};
}

Result<MatchSettleResult> SqlStore::SettleMatch(const StoredMatch& m, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  if (SqlResult b = db_->Begin(); !b.ok) return MatchDbError(b);
  auto fail = [&](protocol::Error e) -> Result<MatchSettleResult> {
    db_->Rollback();
    return e;
  };
  SqlResult row = db_->Execute("SELECT referee_node, money_state FROM matches WHERE id = $1", {m.id});
  if (!row.ok) return fail(MatchDbError(row));
  if (row.rows.empty()) return fail(MakeError(ErrorCode::NotFound, "no seated match with id " + m.id));
  const std::string node = Col(row.rows[0], 0);
  auto fence = NodeFenceLocked(node);
  if (!fence) return fail(fence.error());
  if (m.epoch < *fence && Col(row.rows[0], 1) == money::kSeated) {
    db_->Rollback();
    return MatchSettleResult{SettleClaim::Refused, {}, Fenced(node, *fence, m.epoch) + "; no prize is paid"};
  }
  // The claim: of every settlement and refund of this match, whatever server sends it, one moves
  // it out of "seated" (PostgreSQL re-reads the row after waiting on a concurrent claim's lock).
  SqlResult took = db_->Execute(
      "UPDATE matches SET money_state = $1, server_seed = $2, client_seeds = $3, rolls = $4, moves = $5, "
      "ended_at_ms = $6, steps = $9 WHERE id = $7 AND money_state = $8 RETURNING stake, table_type, is_private",
      {std::string(money::kSettled), m.serverSeed, TextsJson(m.clientSeeds), RollsJson(m.rolls), MovesJson(m.moves),
       std::max<std::int64_t>(m.endedAtMs > 0 ? m.endedAtMs : nowMs, 1), m.id, std::string(money::kSeated),
       TextsJson(m.steps)});
  if (!took.ok) return fail(MatchDbError(took));
  if (took.rows.empty()) {
    SqlResult state = db_->Execute("SELECT money_state FROM matches WHERE id = $1", {m.id});
    if (!state.ok) return fail(MatchDbError(state));
    if (!state.rows.empty() && Col(state.rows[0], 0) == money::kSettled) {
      auto paid = PaidPrizesLocked(m.id);
      db_->Rollback();
      if (!paid) return paid.error();
      return MatchSettleResult{SettleClaim::Replayed, std::move(*paid), "already settled"};
    }
    db_->Rollback();
    return MatchSettleResult{
        SettleClaim::Refused, {}, "match " + m.id + " was refunded (its stakes went back): its result pays no prize"};
  }
  const std::int64_t stake = ColInt(took.rows[0], 0);
  const int tableType = static_cast<int>(ColInt(took.rows[0], 1));
  const bool privateTable = ColInt(took.rows[0], 2) != 0 || tableType == 2;
  for (std::size_t i = 0; i < m.seats.size(); ++i) {
    SqlResult up = db_->Execute("UPDATE match_seats SET place = $1 WHERE match_id = $2 AND seat = $3",
                                {std::int64_t{m.seats[i].place}, m.id, static_cast<std::int64_t>(i)});
    if (!up.ok) return fail(MatchDbError(up));
  }
  auto seats = SeatsLocked(m.id);
  if (!seats) return fail(seats.error());
  int seatCount = 0;
  for (const auto& s : *seats) seatCount += s.refused ? 0 : 1;
  const std::string reference = ledger::MatchReference(m.id);
  MatchSettleResult out{SettleClaim::Settled, {}, {}};
  for (const auto& s : *seats) {
    if (s.isBot || s.refused || (s.place != 1 && s.place != 2)) continue;
    SqlResult exists = db_->Execute("SELECT 1 FROM accounts WHERE id = $1", {s.userId});
    if (!exists.ok) return fail(MatchDbError(exists));
    if (exists.rows.empty()) continue;
    const std::int64_t prize = protocol::economy::Prize(seatCount, s.place, stake);
    auto balance = LockedBalance(s.userId);
    if (!balance) return fail(balance.error());
    std::vector<WalletChange::Delta> deltas;
    if (prize > 0) deltas.push_back({prize, std::string(ledger::kPrize), reference});
    auto posted = PostLocked(s.userId, *balance, deltas, nowMs);
    if (!posted) return fail(posted.error());
    if (prize > 0) out.prizes.push_back({s.userId, prize, *posted});
    std::vector<std::pair<std::string, std::int64_t>> counters{{"TotalEarnings", prize}};
    if (s.place == 1 && !privateTable) counters.push_back({tableType == 1 ? "FourPlayerWins" : "TwoPlayerWins", 1});
    for (const auto& [key, add] : counters) {
      SqlResult was =
          db_->Execute("SELECT value FROM user_data WHERE account_id = $1 AND data_key = $2", {s.userId, key});
      if (!was.ok) return fail(MatchDbError(was));
      if (auto w = PutUserDataLocked(s.userId, key, Counter(was, add), nowMs); !w) return fail(w.error());
    }
  }
  if (SqlResult c = db_->Commit(); !c.ok) return MatchDbError(c);
  return out;
}

Result<std::vector<StakeRefund>> SqlStore::RefundMatch(const std::string& id, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  if (SqlResult b = db_->Begin(); !b.ok) return MatchDbError(b);
  auto fail = [&](protocol::Error e) -> Result<std::vector<StakeRefund>> {
    db_->Rollback();
    return e;
  };
  SqlResult took = db_->Execute(
      "UPDATE matches SET money_state = $1, ended_at_ms = $2, abandoned = 1 WHERE id = $3 AND money_state = $4 "
      "RETURNING id",
      {std::string(money::kRefunded), std::max<std::int64_t>(nowMs, 1), id, std::string(money::kSeated)});
  if (!took.ok) return fail(MatchDbError(took));
  if (took.rows.empty()) {
    db_->Rollback();
    return std::vector<StakeRefund>{};
  }
  auto seats = SeatsLocked(id);
  if (!seats) return fail(seats.error());
  std::map<std::string, std::int64_t> held;
  for (const auto& s : *seats)
    if (!s.isBot && s.held > 0) held[s.userId] += s.held;
  const std::string reference = ledger::MatchReference(id);
  std::vector<StakeRefund> out;
  for (const auto& [account, amount] : held) {
    auto balance = LockedBalance(account);
    if (!balance) return fail(balance.error());
    auto posted = PostLocked(account, *balance, {{amount, std::string(ledger::kStakeRefund), reference}}, nowMs);
    if (!posted) return fail(posted.error());
    out.push_back({account, amount});
  }
  if (SqlResult c = db_->Commit(); !c.ok) return MatchDbError(c);
  return out;
}

Result<Done> SqlStore::FenceNode(const std::string& node, std::int64_t minEpoch) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute(
      "INSERT INTO node_fences (node, min_epoch) VALUES ($1, $2) ON CONFLICT (node) DO UPDATE SET min_epoch = "
      "CASE WHEN excluded.min_epoch > node_fences.min_epoch THEN excluded.min_epoch ELSE node_fences.min_epoch END",
      {node, minEpoch});
  if (!r.ok) return MatchDbError(r);
  return Done{};
}

Result<MatchMoneyRecords> SqlStore::ListMatchMoney() {
  std::lock_guard lock(mutex_);
  // One snapshot, so the matches and the rows are read as of one moment (SQLite's write lock;
  // PostgreSQL's repeatable read, which never blocks the servers' writes).
  if (SqlResult b = db_->Begin(); !b.ok) return MatchDbError(b);
  auto fail = [&](protocol::Error e) -> Result<MatchMoneyRecords> {
    db_->Rollback();
    return e;
  };
  if (db_->Dialect() == "postgres")
    if (SqlResult iso = db_->Execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ", {}); !iso.ok)
      return fail(MatchDbError(iso));
  MatchMoneyRecords out;
  SqlResult r = db_->Execute("SELECT " + std::string(kMatchColumns) + " FROM matches ORDER BY started_at_ms, id", {});
  if (!r.ok) return fail(MatchDbError(r));
  for (const auto& row : r.rows) {
    StoredMatch m = ReadMatch(row, false);
    auto seats = SeatsLocked(m.id);
    if (!seats) return fail(seats.error());
    m.seats = std::move(*seats);
    out.matches.push_back(std::move(m));
  }
  SqlResult rows = db_->Execute(
      "SELECT id, account_id, amount, reason, reference, balance_after, created_at_ms FROM ledger "
      "WHERE reason IN ($1, $2, $3) ORDER BY id",
      {std::string(ledger::kStake), std::string(ledger::kPrize), std::string(ledger::kStakeRefund)});
  if (!rows.ok) return fail(MatchDbError(rows));
  for (const auto& row : rows.rows)
    out.rows.push_back(
        {ColInt(row, 0), Col(row, 1), ColInt(row, 2), Col(row, 3), Col(row, 4), ColInt(row, 5), ColInt(row, 6)});
  db_->Rollback();
  return out;
}

}  // namespace ludo::server
