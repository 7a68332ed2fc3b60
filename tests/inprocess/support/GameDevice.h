#pragma once
// The whole game client of one device in the test's process: its engine with the sign-in scene,
// the menu and the board, its session managers and network clients (over the virtual network),
// driven by the autopilot as the headless client is. Its frames run on the world's clock. Each
// device's engine has a device context of its own (its game state, its screens), so several
// devices run side by side in one test.
#include <boost/json.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "shell/OnlineClient.h"
#include "state/GameManager.h"
#include "tests/inprocess/support/World.h"

namespace autopilot {
class Autopilot;
}

namespace ludo::inprocess {

class GameDevice {
 public:
  /// A device named `name` with its home (preferences, secure store) in the world's folder; it
  /// starts at the sign-in scene and follows the autopilot `plan`.
  GameDevice(World& world, std::string name, const std::string& plan, std::uint64_t seed = 1);
  ~GameDevice();

  /// One frame of 1/60 s for the whole world: the network clock moves, the world's library-only
  /// devices deliver, then on every game device of the world that has not quit the clients
  /// deliver and the engine steps.
  void Frame();
  /// Frames until a line of this device with that "event" (that passes `also`) is reported, or
  /// `seconds` of virtual time pass, or its autopilot reports an error or finishes.
  std::optional<boost::json::object> WaitFor(const std::string& event, double seconds,
                                             const std::function<bool(const boost::json::object&)>& also = {});
  bool finished() const;
  int exitCode() const;
  /// Every line reported so far with its virtual time, for failure messages.
  std::string Dump() const;
  engine::Engine& engine() { return engine_; }
  /// Called after every frame of this device, in its context (a test's other, raw clients are serviced here).
  std::function<void()> afterFrame;
  /// Runs `work` as this device's own code runs (in its device context), e.g. a tap.
  void Within(const std::function<void()>& work);
  /// This device's game state.
  state::GameManager& game() { return engine_.context().Own<state::GameManager>(); }

 private:
  /// The device's clients deliver and its engine steps, in its own context.
  void Run();
  World& world_;
  std::string name_;
  engine::Engine engine_;
  std::unique_ptr<shell::OnlineClient> client_;
  autopilot::Autopilot* pilot_ = nullptr;
  std::vector<boost::json::object> lines_;
  std::vector<int> times_;  ///< the virtual time of each line
  std::size_t read_ = 0;
};

std::string Str(const boost::json::object& o, const char* key);

}  // namespace ludo::inprocess
