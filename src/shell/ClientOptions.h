#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shell {

/// What the online client was asked to do on its command line.
struct ClientOptions {
  /// `--server HOST:PORT` (or the LUDO_SERVER environment variable); empty: the built-in server.
  std::string server;
  /// `--home DIR`: where this client keeps its preferences and secure store.
  std::string home;
  /// `--autopilot PLAN`: the steps to play (see AutopilotPlan.h).
  std::string autopilot;
  /// `--step-timeout S`: seconds one plan step may take before the run fails.
  double stepTimeout = 180;
  /// `--seed S`: the random seed (drawn from the system when absent).
  std::optional<uint64_t> seed;
  /// `--time-scale K`: game time runs K times as fast as wall time (tests; every client of a room
  /// must use the same K).
  double timeScale = 1.0;
  bool headless = false;
  /// `--screenshot-dir DIR`: save signin.png, menu.png, menu-config.png, matchup.png there as the
  /// autopilot reaches those screens (needs a window).
  std::string screenshotDir;
  /// `--two-seat-show`: turn on (and remember in the preferences) the match-up screen's show of
  /// the stakes going into the pot at tables of two.
  bool twoSeatShow = false;
  /// `--identities FILE` (or LUDO_IDENTITIES): the server's identities.json, whose secrets the
  /// social sign-in stand-in asks for; empty: the built-in server's own file.
  std::string identities;
};

/// Reads the arguments after the program name; `error` is set (and nullopt returned) when they
/// are not understood. Unknown arguments are errors.
std::optional<ClientOptions> ParseClientOptions(const std::vector<std::string>& args, std::string& error);
/// Whether the arguments ask for the online headless client (they hold --autopilot or --server
/// together with --headless).
bool WantsOnlineClient(const std::vector<std::string>& args);

}  // namespace shell
