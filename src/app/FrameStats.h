#pragma once
#include <string>
#include <vector>

namespace app {

/// Per-frame timings of a benchmark run, summarised as median and 99th percentile: the frame
/// loop thread's CPU time (the game's frame cost), the whole process's CPU time (adds helper
/// threads, such as a software GL rasterizer standing in for a GPU) and wall time.
class FrameStats {
 public:
  void Add(double cpuMs, double processCpuMs, double wallMs);
  size_t count() const { return cpu.size(); }
  /// The q-quantile (0..1) of the frame thread's CPU times, nearest rank; 0 when empty.
  double CpuQuantile(double q) const;
  double ProcessCpuQuantile(double q) const;
  double WallQuantile(double q) const;
  /// One JSON line with the figures and the extra fields given (already JSON-encoded values).
  std::string Json(const std::vector<std::pair<std::string, std::string>>& extra) const;

 private:
  static double Quantile(std::vector<double> values, double q);
  std::vector<double> cpu;
  std::vector<double> processCpu;
  std::vector<double> wall;
};

}  // namespace app
