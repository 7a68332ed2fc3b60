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
  int Run();

 private:
  /// Sets up the renderer, audio and platform; false (message printed) when no window can open.
  bool OpenOutputs();
  /// One frame; false when the loop should end (with `exitCode` set).
  bool Frame();
  void FinishBenchmark();

  AppOptions options;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<render::Renderer> renderer;
  engine::RealClock realClock;
  FrameStats stats;
  int exitCode = 0;
};

}  // namespace app
