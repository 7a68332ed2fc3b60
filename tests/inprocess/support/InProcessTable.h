#pragma once
// The journeys' table in the test's process: each device a whole client (GameDevice) on the
// world's virtual clock, where a game second is a virtual second.
#include <memory>
#include <string>
#include <vector>

#include "tests/inprocess/support/GameDevice.h"
#include "tests/journeys/JourneyTable.h"

namespace ludo::inprocess {

class InProcessTable : public World, public journeys::JourneyTable {
 protected:
  InProcessTable();
  explicit InProcessTable(InProcessServer::Options options);
  ~InProcessTable() override;

 public:
  journeys::JourneyDevice& Join(const std::string& name, const std::string& plan, std::uint64_t seed) override;
  /// Destroys the device's client: its connections end without a word, as a killed process's do.
  void Kill(journeys::JourneyDevice& device) override;
  double Now() const override { return NowMs() / 1000.0; }
  double RejoinGrace() const override;
  /// The whole client of the device joined last as `name` (for a test's own checks of its screens and state).
  GameDevice& Game(const std::string& name);

 private:
  class Seat;
  std::vector<std::unique_ptr<Seat>> seats_;
};

}  // namespace ludo::inprocess
