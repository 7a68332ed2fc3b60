// Event payloads: the match events' texts as the devices parse them (each event's one parse, whose
// result must format and parse back alike), and event contents and room properties inside a JSON
// object, as the realtime decoder hands them on.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "protocol/EventContent.h"
#include "protocol/events/MatchEvents.h"

namespace p = ludo::protocol;

namespace {

template <class E>
void RoundTrip(const p::MatchEventContent& content) {
  auto event = E::Parse(content);
  if (!event) return;
  p::MatchEventContent formatted = event->Format();
  auto again = E::Parse(formatted);
  if (!again || again->Format() != formatted) std::abort();
}

void MatchEvents(const p::MatchEventContent& c) {
  RoundTrip<p::DiceRollEvent>(c);
  RoundTrip<p::PawnMoveEvent>(c);
  RoundTrip<p::PawnRemoveEvent>(c);
  RoundTrip<p::NextPlayerTurnEvent>(c);
  RoundTrip<p::ChatMessageEvent>(c);
  RoundTrip<p::ChatEmojiEvent>(c);
  RoundTrip<p::AddFriendEvent>(c);
  RoundTrip<p::FinishedGameEvent>(c);
  RoundTrip<p::ReadyToPlayEvent>(c);
  RoundTrip<p::FriendControlEvent>(c);
  RoundTrip<p::BoardSceneStartedEvent>(c);
  RoundTrip<p::MatchUpStartedEvent>(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  MatchEvents(p::MatchEventContent(std::string(text)));
  if (size >= 4) {
    std::int32_t v = 0;
    std::memcpy(&v, data, 4);
    MatchEvents(p::MatchEventContent(v));
  }
  MatchEvents(p::MatchEventContent(std::monostate{}));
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
