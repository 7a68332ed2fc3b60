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
SqlValue NullIfEmpty(const std::string& s) { return s.empty() ? SqlValue{} : SqlValue{s}; }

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

constexpr std::string_view kRedemptionColumns =
    "id, owner_id, player_id, player_name, coins, account_number, account_type, account_title, request_time, status, "
    "detail, created_at";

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
  return r;
}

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

void SqlStore::Close() {
  std::lock_guard lock(mutex_);
  if (db_) db_->Close();
}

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
    if (idTaken.ok && idTaken.rows.empty()) {
      if (!account.email.empty()) return MakeError(ErrorCode::EmailTaken, "an account with this e-mail exists");
      if (!account.identityId.empty())
        return MakeError(ErrorCode::IdentityLinkedElsewhere, "this identity belongs to another account");
      return MakeError(ErrorCode::InvalidRequest, "an account with this custom id exists");
    }
  }
  return MakeError(ErrorCode::Internal, "could not allocate an account id");
}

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

Result<Done> SqlStore::AddFriend(const std::string& accountId, const std::string& friendId, std::int64_t nowUnix) {
  std::lock_guard lock(mutex_);
  SqlResult exists = db_->Execute("SELECT 1 FROM accounts WHERE id = $1", {friendId});
  if (!exists.ok) return DbError(exists);
  if (exists.rows.empty() || friendId == accountId) return MakeError(ErrorCode::FriendNotFound, "no such player");
  SqlResult count = db_->Execute("SELECT COUNT(*) FROM friends WHERE account_id = $1", {accountId});
  if (!count.ok) return DbError(count);
  if (ColInt(count.rows.at(0), 0) >= static_cast<std::int64_t>(protocol::kMaxFriends))
    return MakeError(ErrorCode::LimitExceeded, "the friends list is full");
  SqlResult r =
      db_->Execute("INSERT INTO friends (account_id, friend_id, created_at) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
                   {accountId, friendId, nowUnix});
  if (!r.ok) return DbError(r);
  return Done{};
}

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

Result<std::vector<std::pair<std::string, std::int64_t>>> SqlStore::ListSessionCutoffs() {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute("SELECT id, sessions_valid_after_ms FROM accounts WHERE sessions_valid_after_ms > 0", {});
  if (!r.ok) return DbError(r);
  std::vector<std::pair<std::string, std::int64_t>> out;
  for (const auto& row : r.rows) out.emplace_back(Col(row, 0), ColInt(row, 1));
  return out;
}

Result<std::optional<std::string>> SqlStore::TakeRecoveryToken(const std::string& tokenHash, std::int64_t nowUnix) {
  std::lock_guard lock(mutex_);
  SqlResult r =
      db_->Execute("DELETE FROM recovery_tokens WHERE token_hash = $1 RETURNING account_id, expires_at", {tokenHash});
  if (!r.ok) return DbError(r);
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
  SqlResult r = db_->Execute("SELECT id, name, email, password_hash FROM web_users WHERE email = $1", {Lower(email)});
  if (!r.ok) return DbError(r);
  if (r.rows.empty()) return std::optional<WebUser>{};
  const SqlRow& row = r.rows[0];
  return std::optional<WebUser>{WebUser{Col(row, 0), Col(row, 1), Col(row, 2), Col(row, 3)}};
}

Result<Redemption> SqlStore::CreateRedemption(const Redemption& q) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute(
      "INSERT INTO redemptions (owner_id, player_id, player_name, coins, account_number, account_type, account_title, "
      "request_time, status, detail, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) RETURNING id",
      {q.ownerId, q.playerId, q.playerName, q.coins, q.accountNumber, q.accountType, q.accountTitle, q.requestTime,
       q.status, q.detail, q.createdAt});
  if (!r.ok || r.rows.empty()) return DbError(r);
  Redemption out = q;
  out.id = ColInt(r.rows[0], 0);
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

Result<bool> SqlStore::DecideRedemption(std::int64_t id, const std::string& status, std::int64_t nowUnix) {
  std::lock_guard lock(mutex_);
  SqlResult r = db_->Execute(
      "UPDATE redemptions SET status = $1, decided_at = $2 WHERE id = $3 AND status = 'Pending' RETURNING id",
      {status, nowUnix, id});
  if (!r.ok) return DbError(r);
  return !r.rows.empty();
}

}  // namespace ludo::server
