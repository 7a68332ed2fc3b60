#pragma once
// One database connection of a SQL dialect; SqlStore builds the Store on it. Statements use
// $1, $2, ... placeholders and every value is bound, never spliced into the text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ludo::server {

/// A bound parameter: NULL, an integer or a text.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;
/// One result row; NULL columns are nullopt.
using SqlRow = std::vector<std::optional<std::string>>;

/// The outcome of one statement.
struct SqlResult {
  bool ok = false;
  bool uniqueViolation = false;  ///< a UNIQUE or PRIMARY KEY constraint refused the write
  bool connectionLost = false;   ///< the database could not be reached
  std::vector<SqlRow> rows;
  std::string error;
};

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual SqlResult Execute(std::string_view sql, const std::vector<SqlValue>& params) = 0;
  /// Runs a script of several statements without parameters (migrations).
  virtual SqlResult ExecuteScript(std::string_view sql) = 0;
  virtual SqlResult Begin() = 0;
  virtual SqlResult Commit() = 0;
  virtual void Rollback() = 0;
  /// "sqlite" or "postgres": picks the migration set.
  virtual std::string_view Dialect() const = 0;
  virtual void Close() = 0;
};

}  // namespace ludo::server
