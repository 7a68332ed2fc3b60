/*
 * Builds a printable copy in one pass over the bytes, doubling each backslash so that an escape
 * written here cannot be mistaken for the same characters typed by a player.
 */
#include "server/admin/TerminalText.h"

#include <cstdio>

namespace ludo::server {

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto escape = [&out](unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    out += buf;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      escape(c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F: the C1 controls (CSI among them) in UTF-8.
      escape(c);
      // Takes the second byte as well, so C2 9B becomes \xc2\x9b.
      escape(static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace ludo::server
