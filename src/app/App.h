#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/AppOptions.h"
#include "app/FrameStats.h"
#include "engine/Clock.h"

namespace engine {
class Engine;
class FramePacer;
}  // namespace engine
namespace render {
class Renderer;
}

namespace app {

class OnlineGame;

/// The game process, whatever it was asked to run: fits out the engine (ClientAssembly), starts
/// the game (OnlineGame) or a tool (SceneSetup), runs the frame loop and carries out the run
/// options (screenshot, benchmark, time limit, clicks). main() only reads the command line.
class App {
 public:
  explicit App(AppOptions options);
  ~App();
  /// Runs until the window closes, the game quits or a run option ends it; the process exit code.
  int Run();

  /// The start-up alone (the engine fitted out, the game or the tool started), for a caller that
  /// owns the frame loop: false when the run is over already (`--help`, an error), with
  /// exitCode() set.
  bool Start();
  /// One frame of a loop the caller owns (a browser tab), `rested` wall seconds after the rest it
  /// was told to take: the game time since the last one, drawn when the picture changed. Returns
  /// the wall seconds to rest before the next frame (as the window does), or nothing once the run
  /// has ended (see exitCode()).
  std::optional<double> PageFrame(double rested);
  /// The display's frame interval, as the page's frames are paced.
  double pageFrameSeconds() const;
  int exitCode() const { return exitStatus; }
  /// The scene on screen ("LoginSplash", "MenuScene", "GameScene", ...).
  const std::string& activeScene() const;

 private:
  /// The frame loops. The window rests between frames (draws only a changed picture); the tools'
  /// reproducible runs step 1/60 s a frame as fast as they can; the headless game runs 60 frames
  /// a second of wall time, as the server and the other devices do.
  void RunWindow();
  void RunFixedFrames();
  void RunHeadlessGame();
  /// One frame of a resting loop (the window's, the page's) after a rest of `rested` wall
  /// seconds: the rest to take before the next, or nothing when the loop should end.
  std::optional<double> RestingFrame(const engine::FramePacer& pacer, double rested);
  /// One frame of `dt` seconds: scheduled clicks, events, network answers, the step and the run
  /// options. False when the loop should end (with `exitCode` set).
  bool Frame(double dt);
  /// Game time of the next run-option deadline (a click, the screenshot, the time limit).
  double NextOptionDeadline() const;
  void FinishBenchmark();

  AppOptions options;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<render::Renderer> renderer;
  std::unique_ptr<OnlineGame> game;
  std::unique_ptr<engine::FramePacer> pagePacer;  ///< made at the page's first frame
  engine::RealClock realClock;
  FrameStats stats;
  int exitStatus = 0;
  bool drawnOnce = false;  ///< the resting loop has drawn its first frame
};

}  // namespace app
