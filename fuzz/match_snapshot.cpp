// The server's matchSnapshot as a device that comes back to its seat takes it: decoded from the
// frame, its steps replayed onto a fresh match of the table, its board compared and its phase
// named. Any frame gives a board (up to the first refused step) and never a fault.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "core/Match.h"
#include "core/Phase.h"
#include "core/StepLog.h"
#include "protocol/RealtimeMessages.h"

namespace rt = ludo::protocol::realtime;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = rt::DecodeServerMessage(text);
  if (!message) return 0;
  const auto* snapshot = std::get_if<rt::MatchSnapshot>(&*message);
  if (snapshot == nullptr) return 0;
  for (int seats : {2, 4}) {
    core::MatchSetup setup;
    setup.mode = static_cast<core::Mode>(snapshot->turnSeat >= 0 ? snapshot->turnSeat % 3 : 0);
    for (int i = 0; i < seats; ++i) setup.seats.push_back({"P" + std::to_string(i), i % 2 == 1});
    auto match = core::Match::Create(setup);
    if (!match) std::abort();
    (void)core::ReplaySteps(match.value(), snapshot->steps);
    bool same = match.value().BoardText() == snapshot->board;
    (void)same;
    if (core::PhaseName(match.value().phase()) == nullptr) std::abort();
  }
  return 0;
}
