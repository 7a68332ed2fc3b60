/*
 * Keeps three timing series that Add grows in step, one value per frame, and reduces them to
 * nearest-rank quantiles and a JSON line. Quantile takes its vector by value, so its sort leaves
 * the stored series in frame order.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

void FrameStats::Add(double cpuMs, double processCpuMs, double wallMs) {
  cpu.push_back(cpuMs);
  processCpu.push_back(processCpuMs);
  wall.push_back(wallMs);
}

double FrameStats::Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Ranks count from 1: with 10 samples, q 0.99 gives ceil(9.9) = 10, hence index 9. A q of 0
  // gives rank 0, which the clamp below raises to 1 so that the subtraction cannot wrap.
  size_t rank = size_t(std::ceil(std::clamp(q, 0.0, 1.0) * double(v.size())));
  return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

double FrameStats::CpuQuantile(double q) const { return Quantile(cpu, q); }
double FrameStats::ProcessCpuQuantile(double q) const { return Quantile(processCpu, q); }
double FrameStats::WallQuantile(double q) const { return Quantile(wall, q); }

std::string FrameStats::Json(const std::vector<std::pair<std::string, std::string>>& extra) const {
  char buf[384];
  std::snprintf(
      buf, sizeof buf,
      "{\"frames\":%zu,\"cpu_ms_median\":%.3f,\"cpu_ms_p99\":%.3f,\"cpu_ms_max\":%.3f,"
      "\"process_cpu_ms_median\":%.3f,\"process_cpu_ms_p99\":%.3f,\"wall_ms_median\":%.3f,\"wall_ms_p99\":%.3f",
      cpu.size(), CpuQuantile(0.5), CpuQuantile(0.99), CpuQuantile(1.0), ProcessCpuQuantile(0.5),
      ProcessCpuQuantile(0.99), WallQuantile(0.5), WallQuantile(0.99));
  std::string out = buf;
  for (const auto& [key, value] : extra) out += ",\"" + key + "\":" + value;
  return out + "}";
}

}  // namespace app
