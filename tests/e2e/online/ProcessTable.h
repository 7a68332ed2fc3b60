#pragma once
// The journeys' table of real processes: a ludo-server and a headless client a device, all at one
// time scale. A journey's game seconds are turned into wall-clock deadlines by that scale.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Processes.h"
#include "tests/journeys/JourneyTable.h"

namespace e2e {

class ProcessTable : public ludo::journeys::JourneyTable {
 public:
  struct Options {
    /// How much faster than real time the server's clocks and the clients' run.
    double timeScale = 8.0;
    /// How long (game seconds) the server keeps a vanished player's seat.
    int rejoinGraceSeconds = 60;
    /// The clients' limit (seconds) on one step of their plan.
    int stepTimeout = 420;
  };
  ProcessTable(std::string dir, Options options);
  ~ProcessTable() override;

  ludo::journeys::JourneyDevice& Join(const std::string& name, const std::string& plan, std::uint64_t seed) override;
  void Kill(ludo::journeys::JourneyDevice& device) override;
  double Now() const override;
  double RejoinGrace() const override { return options_.rejoinGraceSeconds; }
  /// The client process of the device joined last as `name` (for a test's own checks of its output).
  Client& client(const std::string& name);
  const std::string& dir() const { return dir_; }

 private:
  class Seat;
  std::string dir_;
  Options options_;
  Server server_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<Seat>> seats_;
};

}  // namespace e2e
