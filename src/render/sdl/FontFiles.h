#pragma once
#include <string>

namespace render {

/// Where the fonts the client draws with live (Debian's fonts-dejavu-core and fonts-noto-color-emoji).
/// LUDO_FONT_DIR, when set, is searched first.
class FontFiles {
 public:
  static std::string Regular();
  static std::string Bold();
  static std::string Emoji();
};

}  // namespace render
