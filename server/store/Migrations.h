#pragma once
// The versioned schema scripts of server/store/migrations/<dialect>/NNN_name.sql, compiled in.
#include <string_view>
#include <vector>

namespace ludo::server {

struct Migration {
  int version;
  std::string_view name;
  std::string_view sql;
};

/// The migrations of a dialect ("sqlite" or "postgres") in version order.
const std::vector<Migration>& MigrationsFor(std::string_view dialect);

}  // namespace ludo::server
