#pragma once
// The three kinds of figure a node keeps: a counter that only goes up, a gauge that is set, and a
// histogram of observed values in fixed buckets. Each is thread safe and lock free, so a count at a
// busy place costs one atomic add. They are made by MetricsRegistry, which owns them for the life
// of the process.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace ludo::server::metrics {

/// A count of things that happened (events relayed, operations failed).
class Counter {
 public:
  void Add(std::uint64_t n = 1) { value_.fetch_add(n, std::memory_order_relaxed); }
  std::uint64_t Value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> value_{0};
};

/// A value that goes up and down (open connections).
class Gauge {
 public:
  void Set(double v) { value_.store(v, std::memory_order_relaxed); }
  void Add(double v) { value_.fetch_add(v, std::memory_order_relaxed); }
  double Value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<double> value_{0};
};

/// Observations counted in buckets of upper bounds (seconds, for times).
class Histogram {
 public:
  /// `bounds` ascending; an observation above the last lands only in the implied +Inf bucket.
  explicit Histogram(std::vector<double> bounds);
  void Observe(double value);
  /// Observes a duration in seconds.
  void ObserveTime(std::chrono::steady_clock::duration d) { Observe(std::chrono::duration<double>(d).count()); }

  const std::vector<double>& bounds() const { return bounds_; }
  /// Observations at or below bounds()[i] (cumulative, as the text format wants); i =
  /// bounds().size() counts them all.
  std::uint64_t CountAtOrBelow(std::size_t i) const;
  double Sum() const { return sum_.load(std::memory_order_relaxed); }

  /// Buckets for round trips and relay times: 0.1 ms to 10 s.
  static std::vector<double> LatencyBounds();

 private:
  std::vector<double> bounds_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> buckets_;  ///< per bucket, not cumulative
  std::atomic<double> sum_{0};
};

/// Observes the time from its making to its end into a histogram.
class ScopedTimer {
 public:
  explicit ScopedTimer(Histogram& into) : into_(into), start_(std::chrono::steady_clock::now()) {}
  ~ScopedTimer() { into_.ObserveTime(std::chrono::steady_clock::now() - start_); }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

 private:
  Histogram& into_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace ludo::server::metrics
