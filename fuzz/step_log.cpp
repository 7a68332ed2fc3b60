// A match's step log (one step a line), as a device replays it from the server's snapshot: any
// text gives a match (up to the first refused step) and never a fault; a replay of what was
// accepted gives the same board again.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/Match.h"
#include "core/StepLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the table: mode and seat count.
  const int mode = data[0] % 3;
  const int seats = (data[0] / 3) % 2 == 0 ? 2 : 4;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> steps;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line) && steps.size() < 4000;) steps.push_back(line);

  core::MatchSetup setup;
  setup.mode = static_cast<core::Mode>(mode);
  for (int i = 0; i < seats; ++i) setup.seats.push_back({"P" + std::to_string(i), false});
  auto match = core::Match::Create(setup);
  if (!match) std::abort();
  auto copy = core::Match::Create(setup);
  std::vector<std::string> accepted;
  for (const auto& step : steps) {
    if (!core::ApplyStep(match.value(), step)) break;
    accepted.push_back(step);
  }
  if (!core::ReplaySteps(copy.value(), accepted)) std::abort();  // accepted once, accepted again
  if (copy.value().BoardText() != match.value().BoardText()) std::abort();
  return 0;
}
