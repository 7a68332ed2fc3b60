// A room's properties as a client sets them, read as the match's terms: any property object gives
// terms in their ranges or none, and never a fault.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/EventContent.h"
#include "protocol/FrameReader.h"
#include "server/referee/TableTerms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto object = ludo::protocol::ParseJsonObject(text);
  if (!object) return 0;
  ludo::protocol::ObjectReader reader(*object);
  ludo::protocol::Properties props = ludo::protocol::ReadProperties(reader, *object);
  if (!reader.ok()) return 0;
  auto terms = ludo::server::TermsOf(props);
  if (!terms) return 0;
  if (terms->mode < 0 || terms->mode > 2 || terms->tableType < 0 || terms->tableType > 2) std::abort();
  if (terms->stake < 0 && !terms->isPrivate) std::abort();
  if (terms->seatsToFill != 0 && terms->seatsToFill != 2 && terms->seatsToFill != 4) std::abort();
  return 0;
}
