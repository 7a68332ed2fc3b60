#pragma once
// The node's figures by name and labels, written in the Prometheus text format for /metrics. The
// places that count ask the process's registry for their series once (a reference that lives as
// long as the process) and then count lock free; what is better read when scraped (rooms by state,
// the outbox's depth) is a sampler, which lives as long as the Sampling its owner keeps.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "server/metrics/Metrics.h"

namespace ludo::server::metrics {

/// Label names and values of one series, e.g. {{"reason", "rate"}}.
using Labels = std::vector<std::pair<std::string, std::string>>;

class MetricsRegistry;

/// Keeps a sampler registered; the sampler is no longer called once this is gone.
class Sampling {
 public:
  Sampling() = default;
  Sampling(MetricsRegistry* registry, std::uint64_t id) : registry_(registry), id_(id) {}
  ~Sampling() { Reset(); }
  Sampling(Sampling&& other) noexcept : registry_(std::exchange(other.registry_, nullptr)), id_(other.id_) {}
  Sampling& operator=(Sampling&& other) noexcept;
  Sampling(const Sampling&) = delete;
  Sampling& operator=(const Sampling&) = delete;
  void Reset();

 private:
  MetricsRegistry* registry_ = nullptr;
  std::uint64_t id_ = 0;
};

class MetricsRegistry {
 public:
  enum class Type { Counter, Gauge, Histogram };

  /// The process's registry, which /metrics writes.
  static MetricsRegistry& Default();

  /// The series of that name and labels, made on first ask. A name is one type with one help
  /// text; asking for it as another type, or with a name or label the format does not allow,
  /// throws std::invalid_argument (a programming error). Counters' names end in "_total".
  Counter& GetCounter(const std::string& name, const std::string& help, const Labels& labels = {});
  Gauge& GetGauge(const std::string& name, const std::string& help, const Labels& labels = {});
  Histogram& GetHistogram(const std::string& name, const std::string& help,
                          std::vector<double> bounds = Histogram::LatencyBounds(), const Labels& labels = {});
  /// A gauge read by calling `read` at each scrape. Samplers of one series (two servers in one
  /// process) are added up.
  [[nodiscard]] Sampling Sample(const std::string& name, const std::string& help, const Labels& labels,
                                std::function<double()> read);

  /// Every series in the Prometheus text format (version 0.0.4), families sorted by name.
  std::string Render() const;
  /// The current value of a counter or gauge series (0 when there is none): for tests and tools.
  double Read(const std::string& name, const Labels& labels = {}) const;

  /// The Content-Type of Render's text.
  static constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";

 private:
  friend class Sampling;
  struct Sampler {
    std::uint64_t id;
    std::string name;
    std::string labels;
    std::function<double()> read;
  };
  struct Family {
    Type type;
    std::string help;
    std::map<std::string, std::unique_ptr<Counter>> counters;
    std::map<std::string, std::unique_ptr<Gauge>> gauges;
    std::map<std::string, std::unique_ptr<Histogram>> histograms;
  };
  /// Sampled values by family name and label text.
  using Samples = std::map<std::string, std::map<std::string, double>>;
  Family& FamilyLocked(const std::string& name, const std::string& help, Type type);
  void Remove(std::uint64_t id);
  Samples TakeSamples() const;

  mutable std::mutex mutex_;  ///< guards families_
  std::map<std::string, Family> families_;
  /// Held while samplers are called, apart from mutex_: a sampler may take its owner's lock, and
  /// an owner may count under that lock. A Sampling's end waits for a scrape that calls it.
  mutable std::mutex samplersMutex_;
  std::vector<Sampler> samplers_;
  std::uint64_t nextId_ = 1;
};

/// The text of a label set as the format writes it inside braces: name="value",... (values
/// escaped); empty for no labels.
std::string LabelText(const Labels& labels);

}  // namespace ludo::server::metrics
