#include "server/config/ServerSettings.h"

#include <climits>
#include <regex>

#include "server/config/SettingsFile.h"

namespace ludo::server {
namespace {

using options::Int;
using options::Number;
using options::Option;
using options::Switch;
using options::Text;
using S = ServerSettings;
using Values = const std::vector<std::string>&;

enum Group { kServing, kMatches, kLimits, kCluster, kAids, kProgram };

/// A whole number above 0 (0, where it is the default, shows as not set).
Option<S> Positive(std::string name, std::string help, int ServerOptions::*field, int group) {
  return Int<S>(std::move(name), "N", std::move(help), field, 1, INT_MAX, group, true);
}

std::vector<Option<S>> Rows() {
  std::vector<Option<S>> rows{
      Int<S>("--port", "P", "the port to listen on (0: a free one, printed at the start)", &S::port, 0, 65535,
             kServing),
      Text<S>("--db", "sqlite:PATH|postgresql://...", "the database (default: sqlite:DATA/ludo.db)", &S::db, kServing),
      Text<S>("--data-dir", "DIR", "the folder of the secret, the outbox, identities.json and pictures", &S::dataDir,
              kServing),
      Text<S>("--bind", "ADDR", "the address to listen on (default 127.0.0.1)", &S::bind, kServing),
      Text<S>("--secret-file", "FILE", "the token signing secret's file (default: DATA/server.secret)", &S::secretFile,
              kServing),
      Text<S>("--public-url", "URL", "the address in mailed links and picture URLs (default: http://BIND:PORT)",
              &S::publicUrl, kServing),
      Text<S>("--web-root", "DIR", "the game built for the browser, served at /", &S::webRoot, kServing),
      Positive("--idle-timeout-ms", "a WebSocket silent this long is dropped (clients ping well within it)",
               &S::idleTimeoutMs, kServing),
      Positive("--workers", "threads for HTTP handlers and database work", &S::workerThreads, kServing),
      Int<S>("--io-threads", "N", "network threads (event loops) for the sockets", &S::ioThreads, 1, 64, kServing),
      Int<S>("--video-rewards-per-day", "N", "rewarded videos paid to one account on one UTC day",
             &S::videoRewardsPerDay, 0, INT_MAX, kServing),
      Switch<S>("--quiet", "no info lines in the log", &S::quiet, kServing),

      Int<S>("--player-time-ms", "N", "a seat's turn clock", &S::playerTimeMs, 1, INT_MAX, kMatches),
      Number<S>("--referee-time-scale", "K", "the referee's clocks and pauses run K times faster (tests)",
                &S::refereeTimeScale, 0, 1e6, kMatches),
      Int<S>("--rejoin-grace-seconds", "N", "a dropped player's seat is kept this long (0: not kept)",
             &S::rejoinGraceSeconds, 0, 3600, kMatches),
      Int<S>("--idle-turns", "N", "a seat whose last N turns its clock played is removed (0: never)", &S::idleTurns, 0,
             100, kMatches),
      Int<S>("--drain-seconds", "N", "on SIGTERM, how long the running matches may end before the rest are refunded",
             &S::drainSeconds, 0, INT_MAX, kMatches),
      Positive("--outbox-retry-ms", "the first retry of a result the store did not take", &S::outboxRetryMs, kMatches),
      Positive("--outbox-retry-max-ms", "the bound of the retries' doubling", &S::outboxRetryMaxMs, kMatches),

      Positive("--max-connections", "open sockets at most", &S::maxConnections, kLimits),
      Positive("--max-connections-per-address", "open sockets of one address at most", &S::maxConnectionsPerAddress,
               kLimits),
      Positive("--auth-deadline-ms", "a WebSocket must authenticate this soon after opening", &S::authDeadlineMs,
               kLimits),
      Int<S>("--hash-threads", "N", "threads that hash passwords (a lane of their own)", &S::hashThreads, 1, 64,
             kLimits, true),
      Positive("--hash-queue", "password checks queued or running at most", &S::hashQueue, kLimits),
      Positive("--worker-queue", "HTTP requests and chat lookups queued or running at most", &S::workerQueue, kLimits),
      Positive("--worker-queue-per-key", "of them for one address or account", &S::workerQueuePerKey, kLimits),
      Positive("--sockets-per-account", "realtime (and chat) connections of one account", &S::socketsPerAccount,
               kLimits),

      Text<S>("--cluster", "redis://HOST:PORT", "join the cluster on that Redis (with --db postgresql://...)",
              &S::cluster, kCluster),
      Text<S>("--node-id", "ID", "this node's id, unique in the cluster", &S::nodeId, kCluster),
      Text<S>("--redis-password-file", "PATH", "the Redis password (or \"USER PASSWORD\") on the file's first line",
              &S::redisPasswordFile, kCluster),
      Positive("--cluster-heartbeat-ms", "how often the node renews its directory entries", &S::clusterHeartbeatMs,
               kCluster),
      Positive("--cluster-expiry-ms", "a node silent this long leaves the directory with its rooms",
               &S::clusterExpiryMs, kCluster),
      Positive("--cluster-sweep-ms", "how often a node looks for matches of gone nodes to refund", &S::clusterSweepMs,
               kCluster),

      Switch<S>("--identity-stand-in", "serve the social sign-in stand-in (loopback only)", &S::identityStandIn, kAids),
      Switch<S>("--identity-stand-in-beyond-loopback", "let the stand-in serve beyond loopback (insist)",
                &S::identityStandInBeyondLoopback, kAids),
      Switch<S>("--store-stand-in", "serve the store stand-in, which sells coins for nothing", &S::storeStandIn, kAids),
  };
  // Inverted and listed switches, and this program's own options.
  rows.push_back(Option<S>{"--no-referee",
                           {},
                           "rooms only relay events (for comparing the referee's cost)",
                           kMatches,
                           [](S& s, Values) -> std::string {
                             s.referee = false;
                             return {};
                           },
                           [](const S& s) { return std::string(s.referee ? "false" : "true"); }});
  rows.push_back(Option<S>{"--address-limit-exempt",
                           {"ADDR"},
                           "an address the per-address limits do not apply to (a load test's machine, a proxy)",
                           kLimits,
                           [](S& s, Values v) -> std::string {
                             if (v[0].empty()) return "--address-limit-exempt takes an address, not an empty text";
                             s.limitExemptAddresses.push_back(v[0]);
                             return {};
                           },
                           [](const S& s) {
                             std::string list;
                             for (const auto& a : s.limitExemptAddresses)
                               list += (list.empty() ? "" : ", ") + options::ShownText(a);
                             return "[" + list + "]";
                           },
                           true,
                           true});
  rows.push_back(Option<S>{"--trusted-proxy",
                           {"ADDR"},
                           "a proxy in front (the cluster's entry) whose X-Forwarded-For names the player: its "
                           "requests count against the player's address",
                           kLimits,
                           [](S& s, Values v) -> std::string {
                             if (v[0].empty()) return "--trusted-proxy takes an address, not an empty text";
                             s.trustedProxies.push_back(v[0]);
                             return {};
                           },
                           [](const S& s) {
                             std::string list;
                             for (const auto& a : s.trustedProxies)
                               list += (list.empty() ? "" : ", ") + options::ShownText(a);
                             return "[" + list + "]";
                           },
                           true,
                           true});
  rows.push_back(Option<S>{"--config",
                           {"FILE"},
                           "read the settings from a TOML file first (the flags override it)",
                           kProgram,
                           [](S& s, Values v) -> std::string {
                             if (v[0].empty()) return "--config takes a file, not an empty text";
                             s.configFile = v[0];
                             return {};
                           },
                           nullptr,
                           false});
  rows.push_back(Option<S>{"--print-config",
                           {},
                           "print the effective settings (secrets as \"(set)\") and exit",
                           kProgram,
                           [](S& s, Values) -> std::string {
                             s.printConfig = true;
                             return {};
                           },
                           nullptr,
                           false});
  rows.push_back(Option<S>{"--help",
                           {},
                           "print this text",
                           kProgram,
                           [](S& s, Values) -> std::string {
                             s.help = true;
                             return {};
                           },
                           nullptr,
                           false});
  // The database's address may hold a password.
  for (Option<S>& row : rows)
    if (row.name == "--db") row.show = [](const S& s) { return options::ShownText(WithoutPassword(s.db)); };
  return rows;
}

}  // namespace

const options::OptionTable<ServerSettings>& ServerOptionTable() {
  static const options::OptionTable<ServerSettings> table(
      "ludo-server",
      {"Serving:", "Matches:", "Limits (0 keeps the default):", "A node of a cluster:", "Test and demo aids:",
       "This program:"},
      Rows());
  return table;
}

std::string ServerUsageText() {
  return ServerOptionTable().Help(
      "usage: ludo-server [--config FILE] [options]   (a flag overrides the file's setting of the same name)\n"
      "       ludo-server admin redemptions list|approve ID|reject ID --db DB\n"
      "       ludo-server admin users find NAME --db DB\n"
      "       ludo-server admin matches list|show ID --db DB\n"
      "       ludo-server admin ledger show ACCOUNT|check --db DB\n"
      "       ludo-server admin coins adjust ACCOUNT AMOUNT REASON --db DB\n"
      "       ludo-server admin drain NODE --cluster redis://HOST:PORT [--redis-password-file FILE]\n");
}

std::string ReadServerSettings(const std::vector<std::string>& args, ServerSettings& settings) {
  const auto& table = ServerOptionTable();
  // The file first, wherever --config stands, so that every flag overrides it.
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--config") {
      if (std::string error = ApplySettingsFile(args[i + 1], table, settings); !error.empty()) return error;
      break;
    }
  if (std::string error = table.Parse(args, settings); !error.empty()) return error;
  if (settings.help || settings.printConfig) return {};
  if (settings.db.empty() && settings.dataDir.empty()) return "give --db (and optionally --data-dir)";
  return {};
}

std::string PrintedSettings(const ServerSettings& settings) {
  std::string text = "# ludo-server's effective settings";
  if (!settings.configFile.empty()) text += " (" + settings.configFile + " and the flags)";
  return text + "\n" + ServerOptionTable().Show(settings);
}

std::string WithoutPassword(const std::string& address) {
  static const std::regex userPassword(R"(^([A-Za-z][A-Za-z0-9+.-]*://[^:/@]*):[^@/]*@)");
  static const std::regex parameter(R"((password=)[^&\s]*)", std::regex::icase);
  std::string masked = std::regex_replace(address, userPassword, "$1:(set)@");
  return std::regex_replace(masked, parameter, "$1(set)");
}

}  // namespace ludo::server
