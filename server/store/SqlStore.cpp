#include "server/store/SqlStore.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "protocol/Limits.h"
#include "server/core/Crypto.h"
#include "server/store/Migrations.h"

namespace ludo::server {

using protocol::ErrorCode;
using protocol::MakeError;

namespace {

protocol::Error DbError(const SqlResult& r) {
  if (r.connectionLost) return MakeError(ErrorCode::ServiceUnavailable, "the database is not reachable; try again");
  return MakeError(ErrorCode::Internal, "storage error");
}

std::string Col(const SqlRow& row, std::size_t i) { return i < row.size() && row[i] ? *row[i] : std::string(); }
std::int64_t ColInt(const SqlRow& row, std::size_t i) {
  std::string s = Col(row, i);
  return s.empty() ? 0 : std::stoll(s);
}
// Stores an absent value as NULL, because a UNIQUE column accepts many NULLs but just one empty
// string: two accounts without an e-mail must not clash.
SqlValue NullIfEmpty(const std::string& s) { return s.empty() ? SqlValue{} : SqlValue{s}; }

// The order is the contract with ReadAccount, which reads by index; ListFriends spells out the
// same order with a table prefix.
constexpr std::string_view kAccountColumns = "id, display_name, email, password_hash, identity_id, created_at";

Account ReadAccount(const SqlRow& row) {
  Account a;
  a.id = Col(row, 0);
  a.displayName = Col(row, 1);
  a.email = Col(row, 2);
  a.passwordHash = Col(row, 3);
  a.identityId = Col(row, 4);
  a.createdAt = ColInt(row, 5);
  return a;
}

// ReadRedemption reads these by index, from 0 for id to 12 for account_id; a new column at the end
// keeps the others in place.
constexpr std::string_view kRedemptionColumns =
    "id, owner_id, player_id, player_name, coins, account_number, account_type, account_title, request_time, status, "
    "detail, created_at, account_id";

Redemption ReadRedemption(const SqlRow& row) {
  Redemption r;
  r.id = ColInt(row, 0);
  r.ownerId = Col(row, 1);
  r.playerId = Col(row, 2);
  r.playerName = Col(row, 3);
  r.coins = ColInt(row, 4);
  r.accountNumber = Col(row, 5);
  r.accountType = Col(row, 6);
  r.accountTitle = Col(row, 7);
  r.requestTime = Col(row, 8);
  r.status = Col(row, 9);
  r.detail = Col(row, 10);
  r.createdAt = ColInt(row, 11);
  r.accountId = Col(row, 12);
  return r;
}

// Goes byte by byte, through unsigned char because std::tolower is undefined for negative values.
// E-mails are stored and looked up in this form, so both sides must use it.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SqlStore::SqlStore(std::unique_ptr<SqlConnection> connection) : db_(std::move(connection)) {}
SqlStore::~SqlStore() { Close(); }

// The destructor calls this as well, so after an explicit Close the connection's Close runs a
// second time and must allow that.
void SqlStore::Close() {
  std::lock_guard lock(mutex_);
  if (db_) db_->Close();
}

// Applies the missing migrations in version order, each in its own transaction with its
// schema_migrations row. If the third fails, the first two stay applied and the next start resumes
// at the third.
Result<Done> SqlStore::Migrate() {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->ExecuteScript(
      "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
      "applied_at BIGINT NOT NULL)");
  if (!r.ok) return DbError(r);
  for (const Migration& m : MigrationsFor(db_->Dialect())) {
    SqlResult seen =
        db_->Execute("SELECT version FROM schema_migrations WHERE version = $1", {std::int64_t{m.version}});
    if (!seen.ok) return DbError(seen);
    if (!seen.rows.empty()) continue;
    if (SqlResult b = db_->Begin(); !b.ok) return DbError(b);
    SqlResult s = db_->ExecuteScript(m.sql);
    // The row is inserted after the script and only if it worked; otherwise ins carries the
    // script's failure, so one branch below handles both.
    SqlResult ins = s.ok ? db_->Execute("INSERT INTO schema_migrations (version, name, applied_at) VALUES ($1, $2, $3)",
                                        {std::int64_t{m.version}, std::string(m.name), NowMs() / 1000})
                         : s;
    // A concurrent starter may have applied it first: treat its row as ours.
    if (!ins.ok) {
      db_->Rollback();
      if (ins.uniqueViolation) continue;
      return MakeError(ErrorCode::Internal, "migration " + std::string(m.name) + " failed: " + ins.error);
    }
    if (SqlResult c = db_->Commit(); !c.ok) return DbError(c);
  }
  return Done{};
}

// Inserts first and asks afterwards: the UNIQUE constraints decide, so two simultaneous sign-ups
// cannot both get past an earlier check. A violation is examined only to choose between a retry
// with a new id and an answer.
Result<Account> SqlStore::CreateAccount(const NewAccount& account, std::int64_t nowUnix) {
  std::lock_guard lock(mutex_);
  for (int attempt = 0; attempt < 4; ++attempt) {
    Account a;
    a.id = NewAccountId();
    a.email = Lower(account.email);
    a.passwordHash = account.passwordHash;
    a.identityId = account.identityId;
    a.displayName = a.id;
    a.createdAt = nowUnix;
    SqlResult r = db_->Execute(
        "INSERT INTO accounts (id, custom_id_hash, email, password_hash, identity_id, display_name, created_at) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7)",
        {a.id, NullIfEmpty(account.customIdHash), NullIfEmpty(a.email), NullIfEmpty(a.passwordHash),
         NullIfEmpty(a.identityId), a.displayName, nowUnix});
    if (r.ok) return a;
    if (!r.uniqueViolation) return DbError(r);
    // Which unique key? An id clash (astronomically rare) is retried; the others are answered.
    SqlResult idTaken = db_->Execute("SELECT 1 FROM accounts WHERE id = $1", {a.id});
    // The id is not in the table, so the clash came from another key, which is inferred from the
    // values the caller gave. If the id is there, the loop draws a new one, with four tries in
    // all.
    if (idTaken.ok && idTaken.rows.empty()) {
      if (!account.email.empty()) return MakeError(ErrorCode::EmailTaken, "an account with this e-mail exists");
      if (!account.identityId.empty())
        return MakeError(ErrorCode::IdentityLinkedElsewhere, "this identity belongs to another account");
      return MakeError(ErrorCode::InvalidRequest, "an account with this custom id exists");
    }
  }
  return MakeError(ErrorCode::Internal, "could not allocate an account id");
}

// Expects mutex_ to be held. The column goes into the SQL text unbound, so pass only fixed names
// from the code, as the four callers do; the value is bound.
Result<std::optional<Account>> SqlStore::FindAccountWhere(std::string_view column, const std::string& value) {
  std::string sql = "SELECT " + std::string(kAccountColumns) + " FROM accounts WHERE " + std::string(column) + " = $1";
  SqlResult r = db_->Execute(sql, {value});
  if (!r.ok) return DbError(r);
  if (r.rows.empty()) return std::optional<Account>{};
  return std::optional<Account>{ReadAccount(r.rows[0])};
}

Result<std::optional<Account>> SqlStore::GetAccount(const std::string& id) {
  std::lock_guard lock(mutex_);
  return FindAccountWhere("id", id);
}
Result<std::optional<Account>> SqlStore::FindAccountByCustomId(const std::string& customIdHash) {
  std::lock_guard lock(mutex_);
  return FindAccountWhere("custom_id_hash", customIdHash);
}
Result<std::optional<Account>> SqlStore::FindAccountByEmail(const std::string& email) {
  std::lock_guard lock(mutex_);
  return FindAccountWhere("email", Lower(email));
}
Result<std::optional<Account>> SqlStore::FindAccountByIdentity(const std::string& identityId) {
  std::lock_guard lock(mutex_);
  return FindAccountWhere("identity_id", identityId);
}

Result<std::vector<Account>> SqlStore::FindAccountsByName(const std::string& text, int limit) {
  std::lock_guard lock(mutex_);
  std::string pattern = "%";
  for (char c : Lower(text)) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  SqlResult r = db_->Execute(
      "SELECT " + std::string(kAccountColumns) +
          " FROM accounts WHERE lower(display_name) LIKE $1 ESCAPE '\\' OR id IN (SELECT account_id FROM user_data "
          "WHERE data_key = 'PlayerName' AND lower(value) LIKE $1 ESCAPE '\\') ORDER BY created_at, id LIMIT $2",
      {pattern, std::int64_t{limit}});
  if (!r.ok) return DbError(r);
  std::vector<Account> out;
  for (const auto& row : r.rows) out.push_back(ReadAccount(row));
  return out;
}

// An id without an account updates no row and still returns Done; the same holds for
// SetPasswordHash and EndSessionsBefore.
Result<Done> SqlStore::SetDisplayName(const std::string& id, const std::string& name) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute("UPDATE accounts SET display_name = $1 WHERE id = $2", {name, id});
  if (!r.ok) return DbError(r);
  return Done{};
}

Result<Done> SqlStore::SetPasswordHash(const std::string& id, const std::string& hash) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute("UPDATE accounts SET password_hash = $1 WHERE id = $2", {hash, id});
  if (!r.ok) return DbError(r);
  return Done{};
}

// Sets or moves an identity in one transaction. Without force, an identity held by another account
// is refused; with force, that account loses it. Linking it again to its present holder passes and
// changes nothing.
Result<Done> SqlStore::LinkIdentity(const std::string& id, const std::string& identityId, bool force) {
  std::lock_guard lock(mutex_);
  if (SqlResult b = db_->Begin(); !b.ok) return DbError(b);
  SqlResult holder = db_->Execute("SELECT id FROM accounts WHERE identity_id = $1", {identityId});
  if (!holder.ok) {
    db_->Rollback();
    return DbError(holder);
  }
  if (!holder.rows.empty() && Col(holder.rows[0], 0) != id) {
    if (!force) {
      db_->Rollback();
      return MakeError(ErrorCode::IdentityLinkedElsewhere, "this identity is linked to another account");
    }
    // The old holder must be cleared before the new one is set, because identity_id is unique and
    // the UPDATE below would clash.
    SqlResult clear = db_->Execute("UPDATE accounts SET identity_id = NULL WHERE identity_id = $1", {identityId});
    if (!clear.ok) {
      db_->Rollback();
      return DbError(clear);
    }
  }
  SqlResult set = db_->Execute("UPDATE accounts SET identity_id = $1 WHERE id = $2", {identityId, id});
  if (!set.ok) {
    db_->Rollback();
    return DbError(set);
  }
  if (SqlResult c = db_->Commit(); !c.ok) return DbError(c);
  return Done{};
}

Result<std::vector<UserDataEntry>> SqlStore::GetUserData(const std::string& accountId) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute(
      "SELECT data_key, value, is_public, updated_at_ms FROM user_data WHERE account_id = $1 ORDER BY data_key",
      {accountId});
  if (!r.ok) return DbError(r);
  std::vector<UserDataEntry> out;
  for (const auto& row : r.rows) out.push_back({Col(row, 0), Col(row, 1), ColInt(row, 2) != 0, ColInt(row, 3)});
  return out;
}

// Applies the writes, then the removals, then the limit, all or nothing. A key in both lists ends
// up removed.
Result<Done> SqlStore::UpdateUserData(const std::string& accountId, const std::vector<UserDataEntry>& entries,
                                      const std::vector<std::string>& keysToRemove) {
  std::lock_guard lock(mutex_);
  if (SqlResult b = db_->Begin(); !b.ok) return DbError(b);
  std::int64_t now = NowMs();
  auto fail = [&](const SqlResult& r) -> Result<Done> {
    db_->Rollback();
    return DbError(r);
  };
  for (const auto& e : entries) {
    SqlResult r = db_->Execute(
        "INSERT INTO user_data (account_id, data_key, value, is_public, updated_at_ms) VALUES ($1, $2, $3, $4, $5) "
        "ON CONFLICT (account_id, data_key) DO UPDATE SET value = excluded.value, is_public = excluded.is_public, "
        "updated_at_ms = excluded.updated_at_ms",
        {accountId, e.key, e.value, std::int64_t{e.isPublic ? 1 : 0}, now});
    if (!r.ok) return fail(r);
  }
  for (const auto& k : keysToRemove) {
    SqlResult r = db_->Execute("DELETE FROM user_data WHERE account_id = $1 AND data_key = $2", {accountId, k});
    if (!r.ok) return fail(r);
  }
  // Counting after the changes lets a full account swap one key for another in a single call. The
  // entries that the store writes itself, such as "Coins", count as well.
  SqlResult count = db_->Execute("SELECT COUNT(*) FROM user_data WHERE account_id = $1", {accountId});
  if (!count.ok) return fail(count);
  if (ColInt(count.rows.at(0), 0) > static_cast<std::int64_t>(protocol::kMaxUserDataKeys)) {
    db_->Rollback();
    return MakeError(ErrorCode::LimitExceeded,
                     "an account holds at most " + std::to_string(protocol::kMaxUserDataKeys) + " user-data keys");
  }
  if (SqlResult c = db_->Commit(); !c.ok) return DbError(c);
  return Done{};
}

// The friendship is one-way: a row is written for accountId and none for friendId.
Result<Done> SqlStore::AddFriend(const std::string& accountId, const std::string& friendId, std::int64_t nowUnix) {
  std::lock_guard lock(mutex_);
  SqlResult exists = db_->Execute("SELECT 1 FROM accounts WHERE id = $1", {friendId});
  if (!exists.ok) return DbError(exists);
  if (exists.rows.empty() || friendId == accountId) return MakeError(ErrorCode::FriendNotFound, "no such player");
  SqlResult count = db_->Execute("SELECT COUNT(*) FROM friends WHERE account_id = $1", {accountId});
  if (!count.ok) return DbError(count);
  // The new friend is not counted yet, hence >=: at kMaxFriends rows there is no room for one
  // more.
  if (ColInt(count.rows.at(0), 0) >= static_cast<std::int64_t>(protocol::kMaxFriends))
    return MakeError(ErrorCode::LimitExceeded, "the friends list is full");
  SqlResult r =
      db_->Execute("INSERT INTO friends (account_id, friend_id, created_at) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
                   {accountId, friendId, nowUnix});
  if (!r.ok) return DbError(r);
  return Done{};
}

// RETURNING gives back the deleted row, which tells a removal (true) from a friend who was not on
// the list (false).
Result<bool> SqlStore::RemoveFriend(const std::string& accountId, const std::string& friendId) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute("DELETE FROM friends WHERE account_id = $1 AND friend_id = $2 RETURNING friend_id",
                             {accountId, friendId});
  if (!r.ok) return DbError(r);
  return !r.rows.empty();
}

Result<std::vector<Account>> SqlStore::ListFriends(const std::string& accountId) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute(
      "SELECT a.id, a.display_name, a.email, a.password_hash, a.identity_id, a.created_at "
      "FROM friends f JOIN accounts a ON a.id = f.friend_id WHERE f.account_id = $1 "
      "ORDER BY f.created_at, a.id",
      {accountId});
  if (!r.ok) return DbError(r);
  std::vector<Account> out;
  for (const auto& row : r.rows) {
    Account a = ReadAccount(row);
    // These records describe other players, so their password hash and e-mail are emptied before
    // they leave the store.
    a.passwordHash.clear();
    a.email.clear();
    out.push_back(std::move(a));
  }
  return out;
}

Result<Done> SqlStore::PutRecoveryToken(const std::string& tokenHash, const std::string& accountId,
                                        std::int64_t expiresAt) {
  std::lock_guard lock(mutex_);
  if (SqlResult b = db_->Begin(); !b.ok) return DbError(b);
  // One live reset link an account: the new one ends the old.
  SqlResult d = db_->Execute("DELETE FROM recovery_tokens WHERE account_id = $1", {accountId});
  // The insert runs only if the delete worked; otherwise r takes over that failure, so one check
  // covers both. A failed insert rolls the delete back, and the old token stays in place.
  SqlResult r =
      d.ok ? db_->Execute("INSERT INTO recovery_tokens (token_hash, account_id, expires_at) VALUES ($1, $2, $3)",
                          {tokenHash, accountId, expiresAt})
           : d;
  if (!r.ok) {
    db_->Rollback();
    return DbError(r);
  }
  if (SqlResult c = db_->Commit(); !c.ok) return DbError(c);
  return Done{};
}

Result<Done> SqlStore::EndSessionsBefore(const std::string& accountId, std::int64_t cutoffMs) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute("UPDATE accounts SET sessions_valid_after_ms = $1 WHERE id = $2", {cutoffMs, accountId});
  if (!r.ok) return DbError(r);
  return Done{};
}

// Accounts whose cutoff is not above 0 are left out, which keeps the list to those for which
// EndSessionsBefore set one.
Result<std::vector<std::pair<std::string, std::int64_t>>> SqlStore::ListSessionCutoffs() {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute("SELECT id, sessions_valid_after_ms FROM accounts WHERE sessions_valid_after_ms > 0", {});
  if (!r.ok) return DbError(r);
  std::vector<std::pair<std::string, std::int64_t>> out;
  for (const auto& row : r.rows) out.emplace_back(Col(row, 0), ColInt(row, 1));
  return out;
}

Result<std::int64_t> SqlStore::SessionCutoff(const std::string& accountId) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute("SELECT sessions_valid_after_ms FROM accounts WHERE id = $1", {accountId});
  if (!r.ok) return DbError(r);
  return r.rows.empty() ? std::int64_t{0} : ColInt(r.rows[0], 0);
}

// Deletes and reads the token in one statement, so it can be taken once even by two calls at the
// same time. An expired token is deleted too, but yields nothing.
Result<std::optional<std::string>> SqlStore::TakeRecoveryToken(const std::string& tokenHash, std::int64_t nowUnix) {
  std::lock_guard lock(mutex_);
  SqlResult r =
      db_->Execute("DELETE FROM recovery_tokens WHERE token_hash = $1 RETURNING account_id, expires_at", {tokenHash});
  if (!r.ok) return DbError(r);
  // The expiry second itself is too late: a token with expires_at 1000 is accepted at 999 and
  // refused at 1000.
  if (r.rows.empty() || ColInt(r.rows[0], 1) <= nowUnix) return std::optional<std::string>{};
  return std::optional<std::string>{Col(r.rows[0], 0)};
}

Result<WebUser> SqlStore::CreateWebUser(const WebUser& user, std::int64_t nowUnix) {
  std::lock_guard lock(mutex_);
  WebUser u = user;
  u.email = Lower(u.email);
  SqlResult r =
      db_->Execute("INSERT INTO web_users (id, email, name, password_hash, created_at) VALUES ($1, $2, $3, $4, $5)",
                   {u.id, u.email, u.name, u.passwordHash, nowUnix});
  if (!r.ok) {
    if (r.uniqueViolation) return MakeError(ErrorCode::EmailTaken, "this e-mail is already registered");
    return DbError(r);
  }
  return u;
}

Result<std::optional<WebUser>> SqlStore::FindWebUserByEmail(const std::string& email) {
  std::lock_guard lock(mutex_);
  SqlResult r =
      db_->Execute("SELECT id, name, email, password_hash, account_id FROM web_users WHERE email = $1", {Lower(email)});
  if (!r.ok) return DbError(r);
  if (r.rows.empty()) return std::optional<WebUser>{};
  // The SELECT lists its columns in the field order of WebUser, which is filled by position;
  // GetWebUser depends on the same order.
  const SqlRow& row = r.rows[0];
  return std::optional<WebUser>{WebUser{Col(row, 0), Col(row, 1), Col(row, 2), Col(row, 3), Col(row, 4)}};
}

// Records a request and takes its coins at once, in one transaction: balance, pending check,
// request row, ledger posting, profile entry. If the wallet is short, PostLocked refuses and the
// rollback removes the request as well.
Result<Redemption> SqlStore::CreateRedemption(const Redemption& q) {
  std::lock_guard lock(mutex_);
  if (SqlResult b = db_->Begin(); !b.ok) return DbError(b);
  auto fail = [&](protocol::Error e) -> Result<Redemption> {
    db_->Rollback();
    return e;
  };
  std::int64_t now = NowMs();
  // Read first because on PostgreSQL it locks an existing wallet row, so another server's request
  // for the same wallet waits here until this one ends.
  auto balance = LockedBalance(q.accountId);
  if (!balance) return fail(balance.error());
  SqlResult open =
      db_->Execute("SELECT id FROM redemptions WHERE account_id = $1 AND status = 'Pending'", {q.accountId});
  if (!open.ok) return fail(DbError(open));
  if (!open.rows.empty())
    return fail(MakeError(
        ErrorCode::WrongState,
        "request " + Col(open.rows[0], 0) + " is still pending; wait for its decision before sending another"));
  SqlResult r = db_->Execute(
      "INSERT INTO redemptions (owner_id, player_id, player_name, coins, account_number, account_type, account_title, "
      "request_time, status, detail, created_at, account_id) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, "
      "$12) "
      "RETURNING id",
      {q.ownerId, q.playerId, q.playerName, q.coins, q.accountNumber, q.accountType, q.accountTitle, q.requestTime,
       q.status, q.detail, q.createdAt, q.accountId});
  if (!r.ok || r.rows.empty()) {
    if (r.uniqueViolation) return fail(MakeError(ErrorCode::WrongState, "another request of this account is pending"));
    return fail(DbError(r));
  }
  // The id comes from the insert and the ledger reference needs it, so the request must exist
  // before the coins are posted. Request 7 for 500 coins posts -500 with the reference "redemption
  // 7".
  Redemption out = q;
  out.id = ColInt(r.rows[0], 0);
  auto posted =
      PostLocked(q.accountId, *balance,
                 {{-q.coins, std::string(ledger::kRedemptionHold), "redemption " + std::to_string(out.id)}}, now);
  if (!posted) return fail(posted.error());
  if (auto w = PutUserDataLocked(q.accountId, "activeWithDrawlID", std::to_string(out.id), now); !w)
    return fail(w.error());
  if (SqlResult c = db_->Commit(); !c.ok) return DbError(c);
  return out;
}

Result<std::optional<Redemption>> SqlStore::GetRedemption(std::int64_t id) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute("SELECT " + std::string(kRedemptionColumns) + " FROM redemptions WHERE id = $1", {id});
  if (!r.ok) return DbError(r);
  if (r.rows.empty()) return std::optional<Redemption>{};
  return std::optional<Redemption>{ReadRedemption(r.rows[0])};
}

Result<std::vector<Redemption>> SqlStore::ListRedemptions() {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute("SELECT " + std::string(kRedemptionColumns) + " FROM redemptions ORDER BY id", {});
  if (!r.ok) return DbError(r);
  std::vector<Redemption> out;
  for (const auto& row : r.rows) out.push_back(ReadRedemption(row));
  return out;
}

// The UPDATE matches only a pending row, so of two decisions one wins and the other gets false, as
// does an unknown id. A status other than "Rejected" leaves the held coins taken.
Result<bool> SqlStore::DecideRedemption(std::int64_t id, const std::string& status, std::int64_t nowUnix) {
  std::lock_guard lock(mutex_);
  if (SqlResult b = db_->Begin(); !b.ok) return DbError(b);
  auto fail = [&](protocol::Error e) -> Result<bool> {
    db_->Rollback();
    return e;
  };
  SqlResult r = db_->Execute(
      "UPDATE redemptions SET status = $1, decided_at = $2 WHERE id = $3 AND status = 'Pending' "
      "RETURNING account_id, coins",
      {status, nowUnix, id});
  if (!r.ok) return fail(DbError(r));
  if (r.rows.empty()) {
    db_->Rollback();
    return false;
  }
  std::string account = Col(r.rows[0], 0);
  // A rejected request gives its held coins back (requests from before the wallet held none).
  if (status == "Rejected" && !account.empty()) {
    auto balance = LockedBalance(account);
    if (!balance) return fail(balance.error());
    // Posts the coins as a positive amount under the same reference as the hold, so the two ledger
    // rows can be matched.
    auto posted = PostLocked(
        account, *balance,
        {{ColInt(r.rows[0], 1), std::string(ledger::kRedemptionRefund), "redemption " + std::to_string(id)}}, NowMs());
    if (!posted) return fail(posted.error());
  }
  if (SqlResult c = db_->Commit(); !c.ok) return DbError(c);
  return true;
}

// Returns the web account of a game account, creating it when there is none. An existing one comes
// back with its stored name, not the one passed in, and with e-mail and password hash left blank.
Result<WebUser> SqlStore::BindWebUser(const std::string& accountId, const std::string& name, std::int64_t nowUnix) {
  std::lock_guard lock(mutex_);
  // A unique violation on the insert can mean that another server created the row in between; the
  // second pass then finds it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SqlResult found = db_->Execute("SELECT id, name FROM web_users WHERE account_id = $1", {accountId});
    if (!found.ok) return DbError(found);
    if (!found.rows.empty()) return WebUser{Col(found.rows[0], 0), Col(found.rows[0], 1), "", "", accountId};
    // The web account of a game account is found by the account, never by an address: its e-mail
    // column holds a handle that no address can be, so nobody can claim it by registering first.
    WebUser u{RandomHex(8), name, "#" + accountId, "", accountId};
    SqlResult ins = db_->Execute(
        "INSERT INTO web_users (id, email, name, password_hash, created_at, account_id) VALUES ($1, $2, $3, '', $4, "
        "$5)",
        {u.id, u.email, u.name, nowUnix, accountId});
    if (ins.ok) return u;
    if (!ins.uniqueViolation) return DbError(ins);
  }
  return MakeError(ErrorCode::Internal, "could not create the web account");
}

Result<std::optional<WebUser>> SqlStore::GetWebUser(const std::string& id) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute("SELECT id, name, email, password_hash, account_id FROM web_users WHERE id = $1", {id});
  if (!r.ok) return DbError(r);
  if (r.rows.empty()) return std::optional<WebUser>{};
  const SqlRow& row = r.rows[0];
  return std::optional<WebUser>{WebUser{Col(row, 0), Col(row, 1), Col(row, 2), Col(row, 3), Col(row, 4)}};
}

// Three outcomes: an error, no wallet yet (an empty optional), or the balance. FOR UPDATE holds
// the row until the transaction ends, so call this after Begin; it is added only for PostgreSQL,
// as SQLite has no such clause.
Result<std::optional<std::int64_t>> SqlStore::LockedBalance(const std::string& accountId) {
  std::string sql = "SELECT balance FROM wallets WHERE account_id = $1";
  if (db_->Dialect() == "postgres") sql += " FOR UPDATE";
  SqlResult r = db_->Execute(sql, {accountId});
  if (!r.ok) return DbError(r);
  if (r.rows.empty()) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{ColInt(r.rows[0], 0)};
}

// Writes one entry and makes it public, even if it was private before. It runs inside the caller's
// transaction, so a rollback there undoes it.
Result<Done> SqlStore::PutUserDataLocked(const std::string& accountId, const std::string& key, const std::string& value,
                                         std::int64_t nowMs) {
  SqlResult r = db_->Execute(
      "INSERT INTO user_data (account_id, data_key, value, is_public, updated_at_ms) VALUES ($1, $2, $3, 1, $4) "
      "ON CONFLICT (account_id, data_key) DO UPDATE SET value = excluded.value, is_public = 1, "
      "updated_at_ms = excluded.updated_at_ms",
      {accountId, key, value, nowMs});
  if (!r.ok) return DbError(r);
  return Done{};
}

// Applies the deltas in order and returns the final balance. The balance passed in must come from
// LockedBalance in the same transaction. On an error, rows already written stay until the caller
// rolls back. Starting at 50, +20 and -60 write balance_after 70 and 10 and return 10.
Result<std::int64_t> SqlStore::PostLocked(const std::string& accountId, std::optional<std::int64_t> balance,
                                          const std::vector<WalletChange::Delta>& deltas, std::int64_t nowMs) {
  std::int64_t b = balance.value_or(0);
  // An empty optional means there is no wallet row, so one is opened at 0 for the UPDATE at the
  // end to find.
  if (!balance) {
    SqlResult ins =
        db_->Execute("INSERT INTO wallets (account_id, balance, updated_at_ms) VALUES ($1, 0, $2)", {accountId, nowMs});
    if (!ins.ok) return DbError(ins);
  }
  for (const auto& d : deltas) {
    // Checked at each step, so the order counts: from 50, -60 then +20 is refused although the sum
    // would be 10. Credits skip the check.
    if (d.amount < 0 && b + d.amount < 0)
      return MakeError(ErrorCode::NotEnoughCoins, "this needs " + std::to_string(-d.amount) +
                                                      " coins and the wallet holds " + std::to_string(b) +
                                                      "; earn or buy coins first");
    b += d.amount;
    SqlResult row = db_->Execute(
        "INSERT INTO ledger (account_id, amount, reason, reference, balance_after, created_at_ms) "
        "VALUES ($1, $2, $3, $4, $5, $6)",
        {accountId, d.amount, d.reason, d.reference, b, nowMs});
    if (!row.ok) return DbError(row);
  }
  SqlResult up =
      db_->Execute("UPDATE wallets SET balance = $1, updated_at_ms = $2 WHERE account_id = $3", {b, nowMs, accountId});
  if (!up.ok) return DbError(up);
  // Every reader of the profile sees the balance as the "Coins" entry.
  if (auto w = PutUserDataLocked(accountId, "Coins", std::to_string(b), nowMs); !w) return w.error();
  return b;
}

// Runs the planner on the current state of the wallet and applies its claims, deltas and user data
// in one transaction. With a request key, a repeat gets the first answer back instead of a second
// change; an empty key turns that off.
Result<WalletResult> SqlStore::ApplyWalletChange(const std::string& accountId, const std::string& requestKey,
                                                 const WalletPlanner& planner) {
  std::lock_guard lock(mutex_);
  if (SqlResult b = db_->Begin(); !b.ok) return DbError(b);
  auto fail = [&](protocol::Error e) -> Result<WalletResult> {
    db_->Rollback();
    return e;
  };
  std::int64_t now = NowMs();
  SqlResult exists = db_->Execute("SELECT 1 FROM accounts WHERE id = $1", {accountId});
  if (!exists.ok) return fail(DbError(exists));
  if (exists.rows.empty()) return fail(MakeError(ErrorCode::AccountNotFound, "no account " + accountId));
  if (!requestKey.empty()) {
    SqlResult seen =
        db_->Execute("SELECT answer, balance FROM wallet_requests WHERE account_id = $1 AND request_key = $2",
                     {accountId, requestKey});
    if (!seen.ok) return fail(DbError(seen));
    if (!seen.rows.empty()) {
      db_->Rollback();
      // The true marks a replay; the balance is the one kept from the first run, not today's.
      return WalletResult{ColInt(seen.rows[0], 1), Col(seen.rows[0], 0), true};
    }
  }
  auto balance = LockedBalance(accountId);
  if (!balance) return fail(balance.error());
  WalletState state;
  // Tells a wallet that holds 0 from no wallet at all; both show a balance of 0.
  state.opened = balance->has_value();
  state.balance = balance->value_or(0);
  state.nowMs = now;
  SqlResult data = db_->Execute("SELECT data_key, value FROM user_data WHERE account_id = $1", {accountId});
  if (!data.ok) return fail(DbError(data));
  for (const auto& row : data.rows) state.userData[Col(row, 0)] = Col(row, 1);

  // The planner runs with mutex_ held and the transaction open, so it should be quick; its error
  // rolls back and reaches the caller unchanged.
  auto change = planner(state);
  if (!change) return fail(change.error());
  // A claim is a one-time mark: an insert that returns no row met an existing one, and the whole
  // change is refused, claims made before it included.
  for (const auto& claim : change->claims) {
    SqlResult c = db_->Execute(
        "INSERT INTO wallet_claims (claim_key, account_id, created_at_ms) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING "
        "RETURNING claim_key",
        {claim, accountId, now});
    if (!c.ok) return fail(DbError(c));
    if (c.rows.empty()) return fail(MakeError(ErrorCode::AlreadyDone, "this was already granted or used once"));
  }
  std::int64_t after = state.balance;
  // Without deltas PostLocked is not called, so no wallet is opened and the balance stays as read.
  if (!change->deltas.empty()) {
    auto posted = PostLocked(accountId, *balance, change->deltas, now);
    if (!posted) return fail(posted.error());
    after = *posted;
  }
  for (const auto& [key, value] : change->userData)
    if (auto w = PutUserDataLocked(accountId, key, value, now); !w) return fail(w.error());
  // Kept in the same transaction as the change, so a key is on record only if its change was
  // committed. A refused change leaves no key, and a retry is planned anew.
  if (!requestKey.empty()) {
    SqlResult keep = db_->Execute(
        "INSERT INTO wallet_requests (account_id, request_key, answer, balance, created_at_ms) VALUES ($1, $2, $3, $4, "
        "$5)",
        {accountId, requestKey, change->answer, after, now});
    if (!keep.ok) return fail(DbError(keep));
  }
  if (SqlResult c = db_->Commit(); !c.ok) return DbError(c);
  return WalletResult{after, change->answer, false};
}

// An empty optional means that no wallet was opened yet; unlike LockedBalance, this read never
// asks for a row lock.
Result<std::optional<std::int64_t>> SqlStore::GetBalance(const std::string& accountId) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute("SELECT balance FROM wallets WHERE account_id = $1", {accountId});
  if (!r.ok) return DbError(r);
  if (r.rows.empty()) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{ColInt(r.rows[0], 0)};
}

Result<std::vector<LedgerEntry>> SqlStore::ListLedger(const std::string& accountId) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute(
      "SELECT id, account_id, amount, reason, reference, balance_after, created_at_ms FROM ledger "
      "WHERE account_id = $1 ORDER BY id",
      {accountId});
  if (!r.ok) return DbError(r);
  std::vector<LedgerEntry> out;
  for (const auto& row : r.rows)
    out.push_back(
        {ColInt(row, 0), Col(row, 1), ColInt(row, 2), Col(row, 3), Col(row, 4), ColInt(row, 5), ColInt(row, 6)});
  return out;
}

// One statement reads both numbers, so they belong to the same moment. Without a wallet the
// balance is NULL and reads as 0.
Result<WalletSummary> SqlStore::SummariseWallet(const std::string& accountId) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute(
      "SELECT (SELECT balance FROM wallets WHERE account_id = $1), "
      "(SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE account_id = $1)",
      {accountId});
  if (!r.ok || r.rows.empty()) return DbError(r);
  return WalletSummary{ColInt(r.rows[0], 0), ColInt(r.rows[0], 1)};
}

// Returns only the accounts that differ, so an empty list means the books agree. The outer joins
// keep a wallet without rows and rows without a wallet, the missing side counting as 0. A balance
// of 120 against rows that total 100 is returned as the id, 120 and 100.
Result<std::vector<LedgerMismatch>> SqlStore::CheckLedger() {
  std::lock_guard lock(mutex_);
  // Every account with a wallet or a ledger row: the balance must be the sum of its rows.
  SqlResult r = db_->Execute(
      "SELECT a.id, COALESCE(w.balance, 0), COALESCE(l.total, 0) FROM accounts a "
      "LEFT JOIN wallets w ON w.account_id = a.id "
      "LEFT JOIN (SELECT account_id, SUM(amount) AS total FROM ledger GROUP BY account_id) l ON l.account_id = a.id "
      "WHERE (w.account_id IS NOT NULL OR l.account_id IS NOT NULL) AND COALESCE(w.balance, 0) <> COALESCE(l.total, 0) "
      "ORDER BY a.id",
      {});
  if (!r.ok) return DbError(r);
  std::vector<LedgerMismatch> out;
  for (const auto& row : r.rows) out.push_back({Col(row, 0), ColInt(row, 1), ColInt(row, 2)});
  return out;
}

}  // namespace ludo::server
