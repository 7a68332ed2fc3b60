#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// What the command line asked for. Every option is one row of the table in AppOptions.cpp, which
/// also writes `--help`; App reads the result, nothing else parses argv.
struct AppOptions {
  // --- the game ---
  /// `--server HOST:PORT` (or LUDO_SERVER); empty: the built-in server of the data folder.
  std::string server;
  /// `--home DIR`: where preferences and the secure store live; empty: the user's data folder.
  std::string home;
  /// `--autopilot PLAN`: the steps the game plays by itself (docs/ONLINE.md).
  std::string autopilot;
  /// `--step-timeout S`: wall seconds one autopilot step may take before the run fails.
  double stepTimeout = 180;
  /// `--time-scale K`: game time runs K times as fast as wall time (tests; one K for a whole room).
  double timeScale = 1.0;
  /// `--screenshot-dir DIR`: the autopilot saves a picture of each screen it reaches there.
  std::string screenshotDir;
  /// `--two-seat-show`: turn on (and remember) the stakes' show at tables of two.
  bool twoSeatShow = false;
  /// `--identities FILE` (or LUDO_IDENTITIES): the server's identities.json, whose secrets the
  /// social sign-in stand-in asks for; empty: the built-in server's own file.
  std::string identities;

  // --- tools ---
  /// `--demo 2|4`: start straight in an offline match of that many seats (local seat on auto-play).
  int demoSeats = 0;
  /// `--preview`: a still board with every piece of table art on it (for looking at the art).
  bool preview = false;
  /// `--gallery`: every sprite key and avatar side by side.
  bool gallery = false;
  /// `--bench-frames N`: render N frames and print frame-time figures as JSON, then exit.
  int benchFrames = 0;

  // --- any run ---
  /// `--screenshot-after SECONDS FILE`: save a PNG after that much game time, then exit.
  double screenshotAfter = -1;
  std::string screenshotFile;
  /// `--seconds S`: stop after S seconds of game time.
  double runSeconds = -1;
  /// `--headless`: no window and no sound (null renderer and audio).
  bool headless = false;
  /// `--seed S`: the random seed. Absent: the tools use 5 (its opening brings pawns out early, so
  /// the demo's first seconds show play), the game draws one from the system.
  std::optional<uint64_t> seed;
  /// `--window WxH`: the window's size in pixels (0: fit to the display).
  int windowWidth = 0;
  int windowHeight = 0;
  /// `--click X,Y@SECONDS` (repeatable): click the canvas point at that game time.
  struct Click {
    float x = 0;
    float y = 0;
    double at = 0;
  };
  std::vector<Click> clicks;
  bool help = false;

  /// A tool run (demo, preview, gallery, frame benchmark) rather than the game with its sign-in.
  bool Tool() const { return demoSeats > 0 || preview || gallery || benchFrames > 0; }
  /// Whether game time advances in fixed 1/60 s frames (reproducible tool runs) instead of wall
  /// time. The game always runs on wall time: the server and the other devices do.
  bool FixedStep() const { return Tool() && (headless || screenshotAfter >= 0 || benchFrames > 0); }
  /// The tools' seed when none was given.
  static constexpr uint64_t kToolSeed = 5;
};

/// The result of reading the command line: options, or a message for the user.
struct ParsedOptions {
  AppOptions options;
  std::string error;  ///< empty when the command line was understood
};

/// Reads the arguments after the program name. `environmentServer` is LUDO_SERVER (a command-line
/// --server wins over it).
ParsedOptions ParseAppOptions(const std::vector<std::string>& args, const std::string& environmentServer = "");
/// The usage text printed by `--help`, written from the same table the parser reads.
std::string UsageText();

}  // namespace app
