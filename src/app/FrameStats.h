#pragma once
#include <string>
#include <vector>

namespace app {

/// Per-frame timings of a benchmark run, summarised as median and 99th percentile.
class FrameStats {
 public:
  void Add(double cpuMs, double wallMs);
  size_t count() const { return cpu.size(); }
  /// The q-quantile (0..1) of the CPU times, nearest rank; 0 when empty.
  double CpuQuantile(double q) const;
  double WallQuantile(double q) const;
  /// One JSON line with the figures and the extra fields given (already JSON-encoded values).
  std::string Json(const std::vector<std::pair<std::string, std::string>>& extra) const;

 private:
  static double Quantile(std::vector<double> values, double q);
  std::vector<double> cpu;
  std::vector<double> wall;
};

}  // namespace app
