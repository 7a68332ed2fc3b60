// Form and query texts, percent-decoding, HTML and terminal escaping, address checks.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/admin/TerminalText.h"
#include "server/net/HttpTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& [k, v] : ludo::server::ParseQuery(text)) (void)(k.size() + v.size());
  if (ludo::server::UrlDecode(text, true).size() > text.size()) std::abort();  // decoding never grows
  std::string escaped = ludo::server::HtmlEscape(text);
  if (escaped.find('<') != std::string::npos || escaped.find('"') != std::string::npos) std::abort();
  std::string shown = ludo::server::TerminalText(text);
  for (unsigned char c : shown)
    if (c < 0x20 || c == 0x7F) std::abort();  // no control character reaches a terminal
  (void)ludo::server::IsLoopback(text);
  return 0;
}
