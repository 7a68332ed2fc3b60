/*
 * Builds the client's options in layers: defaults, then environment variables, then the command
 * line, so a flag overrides the environment. The first bad argument ends parsing with `error` set
 * and no options returned. WantsOnlineClient is a separate, looser look at the same arguments that
 * neither parses nor validates them.
 */
#include "shell/ClientOptions.h"

#include <algorithm>
#include <cstdlib>

#include "services/net/ServerAddress.h"

namespace shell {

std::optional<ClientOptions> ParseClientOptions(const std::vector<std::string>& args, std::string& error) {
  ClientOptions o;
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("LUDO_SERVER"); env && *env) o.server = env;
  if (const char* env = std::getenv("LUDO_IDENTITIES"); env && *env) o.identities = env;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances the loop's own index, so the value isn't read as an option next. It is taken as it
    // stands, even when it begins with "--".
    auto value = [&](const char* what) -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = a + " needs " + what;
        return std::nullopt;
      }
      return args[++i];
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--server") {
      auto v = value("HOST:PORT");
      if (!v) return std::nullopt;
      o.server = *v;
    } else if (a == "--home") {
      auto v = value("a folder");
      if (!v) return std::nullopt;
      o.home = *v;
    } else if (a == "--autopilot") {
      auto v = value("a plan");
      if (!v) return std::nullopt;
      o.autopilot = *v;
    } else if (a == "--step-timeout") {
      auto v = value("seconds");
      if (!v) return std::nullopt;
      o.stepTimeout = std::atof(v->c_str());
    } else if (a == "--time-scale") {
      auto v = value("a factor");
      if (!v) return std::nullopt;
      o.timeScale = std::atof(v->c_str());
      // atof gives 0 for text that is no number, so "fast" is refused here just like 0. A factor
      // of exactly 20 passes.
      if (o.timeScale <= 0 || o.timeScale > 20) {
        error = "--time-scale wants a factor between 0 and 20";
        return std::nullopt;
      }
    } else if (a == "--screenshot-dir") {
      auto v = value("a folder");
      if (!v) return std::nullopt;
      o.screenshotDir = *v;
    } else if (a == "--identities") {
      auto v = value("a file");
      if (!v) return std::nullopt;
      o.identities = *v;
    } else if (a == "--two-seat-show") {
      o.twoSeatShow = true;
    } else if (a == "--seed") {
      auto v = value("a number");
      if (!v) return std::nullopt;
      o.seed = std::strtoull(v->c_str(), nullptr, 10);
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  // Checked after the loop so that an address from the environment is held to the same form as one
  // from --server. An empty address skips the check.
  if (!o.server.empty() && !services::net::ServerAddress::Parse(o.server)) {
    error = "--server wants HOST:PORT (for example 127.0.0.1:7450), not \"" + o.server + "\"";
    return std::nullopt;
  }
  return o;
}

// --headless alone is not enough, and a server named only in the environment doesn't count,
// because just the arguments are searched.
bool WantsOnlineClient(const std::vector<std::string>& args) {
  auto has = [&](const char* flag) { return std::find(args.begin(), args.end(), flag) != args.end(); };
  return has("--autopilot") || (has("--headless") && has("--server"));
}

}  // namespace shell
