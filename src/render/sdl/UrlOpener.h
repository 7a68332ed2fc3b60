#pragma once
#include <string>
#include <vector>

namespace render {

/// Opens links with the desktop's opener (xdg-open). The link is checked first and passed as one
/// argument to the program, never through a shell, so it cannot run commands.
class UrlOpener {
 public:
  /// Whether a link may be opened: http, https or mailto, no spaces or control characters.
  static bool IsOpenable(const std::string& url);
  /// The argument vector the opener runs with.
  static std::vector<std::string> Command(const std::string& url);
  /// Starts the opener in the background (it is not waited for); false when the link was refused
  /// or the program could not be started.
  static bool Open(const std::string& url);
};

}  // namespace render
