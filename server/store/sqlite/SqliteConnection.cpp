#include "server/store/sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include "server/core/PrivateFile.h"

namespace ludo::server {

std::unique_ptr<SqliteConnection> SqliteConnection::Open(const std::string& path, std::string& error) {
  // The file holds e-mails, wallet numbers and password hashes: the server's user only. SQLite
  // gives its -wal and -shm files the database file's mode.
  if (!path.empty() && path != ":memory:" && path.rfind("file:", 0) != 0 && !MakePrivateFile(path, error))
    return nullptr;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    error = "cannot open the SQLite database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    if (db) sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  auto conn = std::unique_ptr<SqliteConnection>(new SqliteConnection(db));
  for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
    SqlResult r = conn->ExecuteScript(pragma);
    if (!r.ok) {
      error = "cannot set up the SQLite database: " + r.error;
      return nullptr;
    }
  }
  return conn;
}

SqliteConnection::~SqliteConnection() { Close(); }

void SqliteConnection::Close() {
  if (db_ != nullptr) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

SqlResult SqliteConnection::Execute(std::string_view sql, const std::vector<SqlValue>& params) {
  SqlResult result;
  if (db_ == nullptr) {
    result.connectionLost = true;
    result.error = "database closed";
    return result;
  }
  // SQLite reads $1 as a named parameter; ?1 is its numbered form, so translate.
  std::string text(sql);
  // Every '$' is changed, so a text value containing one has to come in as a parameter.
  for (char& c : text)
    if (c == '$') c = '?';
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK) {
    result.error = sqlite3_errmsg(db_);
    return result;
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    int idx = static_cast<int>(i + 1);
    const SqlValue& v = params[i];
    if (std::holds_alternative<std::monostate>(v))
      sqlite3_bind_null(stmt, idx);
    else if (std::holds_alternative<std::int64_t>(v))
      sqlite3_bind_int64(stmt, idx, std::get<std::int64_t>(v));
    else {
      const std::string& s = std::get<std::string>(v);
      // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes during the call.
      sqlite3_bind_text(stmt, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    SqlRow row;
    int n = sqlite3_column_count(stmt);
    for (int c = 0; c < n; ++c) {
      if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
        row.emplace_back(std::nullopt);
      } else {
        // The text is fetched before its length: column_text converts the value, and column_bytes
        // then counts the converted form, 2 bytes for the integer 42.
        const unsigned char* t = sqlite3_column_text(stmt, c);
        row.emplace_back(std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt, c)));
      }
    }
    result.rows.push_back(std::move(row));
  }
  if (rc == SQLITE_DONE) {
    result.ok = true;
  } else {
    result.error = sqlite3_errmsg(db_);
    // Constraint failures share one primary result code; the extended code tells a duplicate key
    // from, say, a NOT NULL failure.
    int ext = sqlite3_extended_errcode(db_);
    result.uniqueViolation = ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY;
    // A full disk or an I/O failure is reported like a lost connection; a busy database is not.
    result.connectionLost = rc == SQLITE_IOERR || rc == SQLITE_FULL || rc == SQLITE_CANTOPEN;
  }
  sqlite3_finalize(stmt);
  return result;
}

SqlResult SqliteConnection::ExecuteScript(std::string_view sql) {
  SqlResult result;
  if (db_ == nullptr) {
    result.connectionLost = true;
    return result;
  }
  std::string text(sql);
  char* err = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) == SQLITE_OK) {
    result.ok = true;
  } else {
    result.error = err ? err : "error";
    int ext = sqlite3_extended_errcode(db_);
    result.uniqueViolation = ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY;
  }
  sqlite3_free(err);
  return result;
}

// IMMEDIATE takes the write lock at the start, so no other writer can change what the transaction
// has read before it writes.
SqlResult SqliteConnection::Begin() { return ExecuteScript("BEGIN IMMEDIATE"); }
SqlResult SqliteConnection::Commit() { return ExecuteScript("COMMIT"); }
void SqliteConnection::Rollback() { ExecuteScript("ROLLBACK"); }

}  // namespace ludo::server
