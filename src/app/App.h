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

/// The game process: builds the engine with the window client (or the headless one), registers
/// the scenes, runs the frame loop and carries out the run options (screenshot, benchmark, time
/// limit). main() only parses the command line and calls Run.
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
  /// Sets up the renderer, audio and platform; false (message printed) when no window can open.
  bool OpenOutputs();
  void FinishBenchmark();

  AppOptions options;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<render::Renderer> renderer;
  engine::RealClock realClock;
  FrameStats stats;
  int exitCode = 0;
};

}  // namespace app
