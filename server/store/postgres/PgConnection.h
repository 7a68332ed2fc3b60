#pragma once
// PostgreSQL connection through libpq; parameters travel separately from the statement text.
#include <functional>
#include <memory>
#include <string>

#include "server/store/SqlConnection.h"

struct pg_conn;
struct pg_result;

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
  /// Runs one statement; a connection found dead by it is renewed and the statement run once
  /// more, outside a transaction only.
  SqlResult Run(const std::function<pg_result*()>& statement);
  static constexpr int kConnectTimeoutSeconds = 3;
  pg_conn* conn_;
  bool inTransaction_ = false;
};

}  // namespace ludo::server
