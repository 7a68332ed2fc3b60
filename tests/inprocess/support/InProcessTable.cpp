#include "tests/inprocess/support/InProcessTable.h"

#include <algorithm>
#include <stdexcept>

namespace ludo::inprocess {

class InProcessTable::Seat : public journeys::JourneyDevice {
 public:
  Seat(World& world, const std::string& name, const std::string& plan, std::uint64_t seed)
      : name(name), game(std::make_unique<GameDevice>(world, name, plan, seed)) {}
  std::optional<journeys::Line> WaitFor(const std::string& event, double gameSeconds,
                                        const journeys::LineTest& also) override {
    return game ? game->WaitFor(event, gameSeconds, also) : std::nullopt;
  }
  int Exit(double gameSeconds) override {
    if (!game) return -1;
    game->WaitFor("never", gameSeconds);  // returns once the plan has ended
    return game->finished() ? game->exitCode() : -1;
  }
  std::string Dump() const override { return game ? game->Dump() : "\n--- " + name + ": killed\n"; }

  std::string name;
  std::unique_ptr<GameDevice> game;
};

InProcessTable::InProcessTable(InProcessServer::Options options) : World(std::move(options)) {}
InProcessTable::InProcessTable() = default;
InProcessTable::~InProcessTable() = default;

journeys::JourneyDevice& InProcessTable::Join(const std::string& name, const std::string& plan, std::uint64_t seed) {
  seats_.push_back(std::make_unique<Seat>(*this, name, plan, seed));
  return *seats_.back();
}

void InProcessTable::Kill(journeys::JourneyDevice& device) {
  for (auto& seat : seats_)
    if (seat.get() == &device) seat->game.reset();
}

double InProcessTable::RejoinGrace() const {
  return static_cast<double>(server.options().refereeSettings.rejoinGrace.count()) / 1000.0;
}

GameDevice& InProcessTable::Game(const std::string& name) {
  auto it = std::find_if(seats_.rbegin(), seats_.rend(), [&](const auto& s) { return s->name == name && s->game; });
  if (it == seats_.rend()) throw std::logic_error("no device '" + name + "' is at the table");
  return *(*it)->game;
}

}  // namespace ludo::inprocess
