/*
 * Pins which links may be opened and how the opening command is built, looking at the decision and
 * the argument list without launching anything for an accepted link.
 */
#include <gtest/gtest.h>

#include "render/sdl/UrlOpener.h"

using render::UrlOpener;

TEST(UrlOpener, OpensOnlyWebAndMailLinks) {
  for (const char* ok :
       {"https://example.org/app?id=1&x=2", "http://example.org", "HTTPS://EXAMPLE.ORG", "mailto:help@example.org"})
    EXPECT_TRUE(UrlOpener::IsOpenable(ok)) << ok;
  for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "https://", "https://a b", "https://a\nb",
                          "-https://a", "ftp://example.org", "https://a\x7f"})
    EXPECT_FALSE(UrlOpener::IsOpenable(bad)) << bad;
  EXPECT_FALSE(UrlOpener::Open("file:///etc/passwd"));
}

TEST(UrlOpener, PassesTheLinkAsOneArgumentWithoutAShell) {
  // The shell characters must arrive unchanged inside the second list element, neither quoted nor
  // split.
  const std::string url = "https://example.org/?q=$(id);rm&x=`y`";
  EXPECT_EQ(UrlOpener::Command(url), (std::vector<std::string>{"xdg-open", url}));
}
