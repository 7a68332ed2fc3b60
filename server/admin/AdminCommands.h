#pragma once
// Operator commands that work on the database directly:
//   ludo-server admin redemptions list|approve ID|reject ID --db ...
//   ludo-server admin users find NAME --db ...
//   ludo-server admin matches list|show ID --db ...
//   ludo-server admin ledger show ACCOUNT | ledger check | coins adjust ACCOUNT AMOUNT REASON --db ...
#include <string>
#include <vector>

namespace ludo::server {

/// Runs one admin command (arguments after "admin"); prints to stdout, returns the exit code.
int RunAdminCommand(const std::vector<std::string>& args);

}  // namespace ludo::server
