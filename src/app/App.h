#pragma once
#include <memory>

#include "app/AppOptions.h"
#include "app/FrameStats.h"
#include "engine/Clock.h"

namespace engine {
class Engine;
}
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
  /// Frames come at most 144 times a second (vsync paces them where it is honoured).
  int Run();
  /// The start-up half of Run, for hosts that drive the frames themselves (the browser calls
  /// Frame once an animation frame): false when the game should not run, with ExitCode() set.
  bool Start();
  /// One frame; false when the loop should end (with ExitCode() set).
  bool Frame();
  int ExitCode() const { return exitCode; }

 private:
<<<<<<< HEAD
  /// Sets up the renderer, audio and platform; false (message printed) when no window can open.
  bool OpenOutputs();
=======
  /// The frame loops. The window rests between frames (draws only a changed picture); the tools'
  /// reproducible runs step 1/60 s a frame as fast as they can; the headless game runs 60 frames
  /// a second of wall time, as the server and the other devices do.
  void RunWindow();
  void RunFixedFrames();
  void RunHeadlessGame();
  /// One frame of `dt` seconds: scheduled clicks, events, network answers, the step and the run
  /// options. False when the loop should end (with `exitCode` set).
  bool Frame(double dt);
  /// Game time of the next run-option deadline (a click, the screenshot, the time limit).
  double NextOptionDeadline() const;
>>>>>>> main
  void FinishBenchmark();

  AppOptions options;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<render::Renderer> renderer;
  std::unique_ptr<OnlineGame> game;
  engine::RealClock realClock;
  FrameStats stats;
  int exitCode = 0;
};

}  // namespace app
