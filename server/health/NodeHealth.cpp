#include "server/health/NodeHealth.h"

namespace ludo::server {

NodeHealth::NodeHealth(Clock clock) : clock_(std::move(clock)) {
  ready_ = metrics::MetricsRegistry::Default().Sample(
      "ludo_ready", "1 while the node takes new players (what /readyz answers), 0 while not", {},
      [this] { return Ready().ready ? 1.0 : 0.0; });
}

void NodeHealth::AddCheck(const std::string& name, Check check) {
  std::lock_guard lock(mutex_);
  auto& up = metrics::MetricsRegistry::Default().GetGauge(
      "ludo_health_check_up", "1 while what the node needs answers well, 0 while not", {{"check", name}});
  up.Set(1);
  dependencies_.push_back(Dependency{name, std::move(check), {}, {}, &up});
  lastRoundBegan_ = 0;
}

NodeHealth::Readiness NodeHealth::Ready() {
  const std::uint64_t arrival = arrivals_.fetch_add(1) + 1;
  std::lock_guard lock(mutex_);
  if (arrival <= lastRoundBegan_) return last_;  // that round began after this caller came
  lastRoundBegan_ = arrivals_.load();
  const auto now = clock_();
  Readiness answer;
  std::string troubles;
  for (Dependency& d : dependencies_) {
    std::string trouble = d.check();
    if (trouble != d.trouble) d.since = now;
    d.trouble = trouble;
    d.up->Set(trouble.empty() ? 1 : 0);
    if (trouble.empty()) continue;
    answer.ready = false;
    auto lasted = std::chrono::duration_cast<std::chrono::seconds>(now - d.since).count();
    if (!troubles.empty()) troubles += "; ";
    troubles += lasted >= 1 ? trouble + " for " + std::to_string(lasted) + " s" : trouble;
  }
  answer.status = answer.ready ? "ok" : "not ready: " + troubles;
  last_ = answer;
  return answer;
}

}  // namespace ludo::server
