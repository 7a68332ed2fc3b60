// The moves list of a finished offline match, as a client sends it, replayed by the server: any
// list of pawn numbers (right or wrong, too short or too long) gives a verdict and never a fault,
// and the same list always gives the same verdict.
#include <boost/json.hpp>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/OfflineReplay.h"
#include "protocol/FrameReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto object = ludo::protocol::ParseJsonObject(text);
  if (!object) return 0;
  auto it = object->find("Moves");
  if (it == object->end() || !it->value().is_array() || it->value().as_array().size() > 4000) return 0;
  std::vector<int> moves;
  for (const auto& v : it->value().as_array()) {
    if (!v.is_int64()) return 0;
    // The server takes -1..3; anything else reaches the replay only through a fault, so try it too.
    std::int64_t n = v.as_int64();
    moves.push_back(static_cast<int>(n < -1000 ? -1000 : n > 1000 ? 1000 : n));
  }
  std::uint64_t seed = 1;
  if (auto s = object->find("Seed"); s != object->end() && s->value().is_int64())
    seed = static_cast<std::uint64_t>(s->value().as_int64());
  // Mode and seats come from the server's own signed ticket: the tables it deals, 0..2 and 2 or 4.
  int mode = 0, seats = 2;
  if (auto m = object->find("Mode"); m != object->end() && m->value().is_int64())
    mode = static_cast<int>(static_cast<std::uint64_t>(m->value().as_int64()) % 3);
  if (auto n = object->find("Seats"); n != object->end() && n->value().is_int64())
    seats = n->value().as_int64() % 2 == 0 ? 2 : 4;
  core::OfflineReplay first = core::ReplayOfflineMatch(mode, seats, seed, moves);
  core::OfflineReplay again = core::ReplayOfflineMatch(mode, seats, seed, moves);
  if (first.valid != again.valid || first.places != again.places) std::abort();
  if (first.valid && first.places.empty()) std::abort();  // a finished match has places
  return 0;
}
