#pragma once
// Text that players wrote, made safe to print on an operator's terminal: control characters
// (C0, DEL and the C1 range in UTF-8) and backslashes are written as escapes, so a name cannot
// move the cursor, rewrite earlier lines or talk to the terminal.
#include <string>
#include <string_view>

namespace ludo::server {

/// "\x1b[2J" becomes "\\x1b[2J"; printable text (UTF-8 included) stays as it is.
std::string TerminalText(std::string_view text);

}  // namespace ludo::server
