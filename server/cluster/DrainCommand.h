#pragma once
// `ludo-server admin drain NODE --cluster redis://HOST:PORT [--redis-password-file FILE]`: asks a
// node of the cluster to drain. Within a heartbeat it reports not ready, the other nodes send it no
// new table, and once its running matches have ended it exits (as on SIGTERM).
#include <string>
#include <vector>

namespace ludo::server {

/// args: the words after "admin" (ludo-server's main sends "admin drain" here: the admin
/// commands of the store do not link the cluster). The exit code.
int RunDrainCommand(const std::vector<std::string>& args);

}  // namespace ludo::server
