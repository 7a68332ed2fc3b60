// Players' text printed by the admin tool: nothing of it may reach the terminal as a control.
#include <gtest/gtest.h>

#include "server/admin/TerminalText.h"

namespace ludo::server {
namespace {

TEST(TerminalTextTest, ControlsAreEscapedAndEverythingElseStays) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Ada", "Ada"},
      {"\x1b[2J\x1b[1;1Hpwned", "\\x1b[2J\\x1b[1;1Hpwned"},  // clear screen, cursor home
      {"line\nfake row\r", "line\\x0afake row\\x0d"},
      {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},                           // the C1 CSI in UTF-8
      {"back\\x1b", "back\\\\x1b"},                // a written-out escape cannot pass for a real one
      {"Zoë 名前 \xc2\xa0", "Zoë 名前 \xc2\xa0"},  // UTF-8 letters and a no-break space
      {"cut\xc2", "cut\xc2"},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace ludo::server
