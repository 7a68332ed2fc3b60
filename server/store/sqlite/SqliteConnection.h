#pragma once
// SQLite connection: WAL journal with synchronous=FULL, so a write is on disk before it is
// acknowledged and survives a crash of the process.
#include <memory>
#include <string>

#include "server/store/SqlConnection.h"

struct sqlite3;

namespace ludo::server {

class SqliteConnection final : public SqlConnection {
 public:
  /// Opens (creating) the database file; nullptr with a message on failure.
  static std::unique_ptr<SqliteConnection> Open(const std::string& path, std::string& error);
  ~SqliteConnection() override;

  SqlResult Execute(std::string_view sql, const std::vector<SqlValue>& params) override;
  SqlResult ExecuteScript(std::string_view sql) override;
  SqlResult Begin() override;
  SqlResult Commit() override;
  void Rollback() override;
  std::string_view Dialect() const override { return "sqlite"; }
  void Close() override;

 private:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace ludo::server
