#pragma once
// PostgreSQL connection through libpq; parameters travel separately from the statement text.
#include <memory>
#include <string>

#include "server/store/SqlConnection.h"

struct pg_conn;

namespace ludo::server {

class PgConnection final : public SqlConnection {
 public:
  /// Connects with a "postgresql://..." address; nullptr with a message on failure.
  static std::unique_ptr<PgConnection> Open(const std::string& url, std::string& error);
  ~PgConnection() override;

  SqlResult Execute(std::string_view sql, const std::vector<SqlValue>& params) override;
  SqlResult ExecuteScript(std::string_view sql) override;
  SqlResult Begin() override;
  SqlResult Commit() override;
  void Rollback() override;
  std::string_view Dialect() const override { return "postgres"; }
  void Close() override;

 private:
  explicit PgConnection(pg_conn* conn) : conn_(conn) {}
  bool EnsureConnected();
  pg_conn* conn_;
  bool inTransaction_ = false;
};

}  // namespace ludo::server
