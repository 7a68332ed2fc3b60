#include "ProcessTable.h"

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace e2e {
namespace {
std::vector<std::string> ServerArgs(const ProcessTable::Options& o) {
  return {"--rejoin-grace-seconds", std::to_string(o.rejoinGraceSeconds)};
}
}  // namespace

class ProcessTable::Seat : public ludo::journeys::JourneyDevice {
 public:
  Seat(const ProcessTable& table, const std::string& name, const std::string& plan, std::uint64_t seed)
      : name(name),
        scale(table.options_.timeScale),
        client(table.dir_, name, table.server_.address(), plan, scale, seed, table.options_.stepTimeout) {}
  std::optional<ludo::journeys::Line> WaitFor(const std::string& event, double gameSeconds,
                                              const ludo::journeys::LineTest& also) override {
    return killed ? std::nullopt : client.WaitFor(event, gameSeconds / scale, also);
  }
  int Exit(double gameSeconds) override {
    if (killed) return -1;
    return client.process().Wait(std::chrono::seconds(static_cast<long>(std::ceil(gameSeconds / scale))));
  }
  std::string Dump() const override { return "\n--- " + name + (killed ? " (killed)" : "") + ":\n" + client.Dump(); }

  std::string name;
  double scale;
  Client client;
  bool killed = false;
};

ProcessTable::ProcessTable(std::string dir, Options options)
    : dir_(std::move(dir)), options_(std::move(options)), server_(dir_, 0, options_.timeScale, ServerArgs(options_)) {}

ProcessTable::~ProcessTable() = default;

ludo::journeys::JourneyDevice& ProcessTable::Join(const std::string& name, const std::string& plan,
                                                  std::uint64_t seed) {
  seats_.push_back(std::make_unique<Seat>(*this, name, plan, seed));
  return *seats_.back();
}

void ProcessTable::Kill(ludo::journeys::JourneyDevice& device) {
  for (auto& seat : seats_) {
    if (seat.get() != &device || seat->killed) continue;
    seat->client.process().Signal(SIGKILL);
    seat->client.process().Wait(std::chrono::seconds(10));
    seat->killed = true;
  }
}

double ProcessTable::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() * options_.timeScale;
}

Client& ProcessTable::client(const std::string& name) {
  auto it = std::find_if(seats_.rbegin(), seats_.rend(), [&](const auto& s) { return s->name == name && !s->killed; });
  if (it == seats_.rend()) throw std::logic_error("no client '" + name + "' is at the table");
  return (*it)->client;
}

}  // namespace e2e
