#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// What the command line asked for. New options go here and in ParseAppOptions; App and
/// SceneSetup read them, nothing else parses argv.
struct AppOptions {
  /// `--demo 2|4`: start straight in an offline match of that many seats (local seat on auto-play).
  int demoSeats = 0;
  /// `--preview`: a still board with every piece of table art on it (for looking at the art).
  bool preview = false;
  /// `--gallery`: every sprite key and avatar side by side.
  bool gallery = false;
  /// `--screenshot-after SECONDS FILE`: save a PNG after that much game time, then exit.
  double screenshotAfter = -1;
  std::string screenshotFile;
  /// `--bench-frames N`: render N frames and print frame-time figures as JSON, then exit.
  int benchFrames = 0;
  /// `--seconds S`: stop after S seconds of game time.
  double runSeconds = -1;
  /// `--headless`: no window and no sound (null renderer and audio).
  bool headless = false;
  /// `--seed S`: the random seed of the match (the demo is the same game every run). The default
  /// is one whose opening brings pawns out early, so the demo's first seconds show play.
  uint64_t seed = 2;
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

  /// Whether game time advances in fixed 1/60 s frames (reproducible runs) instead of wall time.
  bool FixedStep() const { return headless || screenshotAfter >= 0 || benchFrames > 0; }
};

/// The result of reading the command line: options, or a message for the user.
struct ParsedOptions {
  AppOptions options;
  std::string error;  ///< empty when the command line was understood
};

/// Reads the arguments after the program name.
ParsedOptions ParseAppOptions(const std::vector<std::string>& args);
/// The usage text printed by `--help`.
std::string UsageText();

}  // namespace app
