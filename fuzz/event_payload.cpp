// Event contents and room properties inside a JSON object, as the realtime decoder hands them
// on: whatever is read must be written back and read again alike.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/EventContent.h"

namespace p = ludo::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto object = p::ParseJsonObject(text);
  if (!object) return 0;
  {
    p::ObjectReader reader(*object);
    p::EventContent content = p::ReadContent(reader);
    if (reader.ok()) {
      boost::json::object out;
      p::WriteContent(out, content);
      p::ObjectReader again(out);
      if (!(p::ReadContent(again) == content) || !again.ok()) std::abort();
    }
  }
  {
    p::ObjectReader reader(*object);
    p::Properties props = p::ReadProperties(reader, *object);
    if (reader.ok()) {
      boost::json::object out = p::PropertiesToJson(props);
      p::ObjectReader again(out);
      if (p::ReadProperties(again, out) != props) std::abort();
    }
  }
  return 0;
}
