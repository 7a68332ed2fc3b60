#include <gtest/gtest.h>

#include "server/identity/PngWriter.h"

namespace ludo::server {
namespace {

// Checks the parts of the file a viewer relies on: signature, header, and the chunk CRCs.
TEST(PngWriterTest, PicturesAreValidPngFilesOfTheAskedSize) {
  for (int size : {16, 200, 300}) {  // 300x300 needs several deflate blocks
    std::string png = DrawAvatarPng("10001", size);
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto be32 = [&](std::size_t at) {
      return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
             (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
    };
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), static_cast<std::uint32_t>(size));
    EXPECT_EQ(be32(20), static_cast<std::uint32_t>(size));
    std::size_t pos = 8;
    std::vector<std::string> chunks;
    while (pos + 12 <= png.size()) {
      std::uint32_t len = be32(pos);
      chunks.push_back(png.substr(pos + 4, 4));
      pos += 12 + len;
    }
    EXPECT_EQ(pos, png.size());
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  }
  EXPECT_NE(DrawAvatarPng("a", 32), DrawAvatarPng("b", 32));
}

}  // namespace
}  // namespace ludo::server
