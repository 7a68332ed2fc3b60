/*
 * Draws a square avatar from a seed text and packs RGB pixels into a PNG held in a string.
 * DrawAvatarPng takes a colour from a hash of the seed, fills a pixel buffer and hands it to
 * EncodePng, which wraps the rows in a zlib stream and writes the chunks around it. Nothing is
 * random, so the same seed and size give the same bytes.
 */
#include "server/identity/PngWriter.h"

#include <array>
#include <cmath>

namespace ludo::server {

namespace {

// CRC-32 as PNG chunks need it, over data from index `from` to the end. The table is built once,
// on the first call.
std::uint32_t Crc32(const std::string& data, std::size_t from) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < data.size(); ++i)
    c = table[(c ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Put32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because the CRC covers type and data but not the length.
  std::size_t start = out.size();
  out += type;
  out += data;
  Put32(out, Crc32(out, start));
}

}  // namespace

std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    raw.append(reinterpret_cast<const char*>(rgb.data()) + static_cast<std::size_t>(y) * width * 3, width * 3);
  }
  std::string z = "\x78\x01";
  std::size_t pos = 0;
  // A stored block holds at most 65535 bytes, headed by a final flag, the length and its
  // complement, low byte first. A 150 x 150 picture has 150 * 451 = 67650 raw bytes: a block of
  // 65535, then a last one of 2115.
  do {
    std::size_t len = std::min<std::size_t>(65535, raw.size() - pos);
    bool last = pos + len == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(len & 0xFF);
    z += static_cast<char>(len >> 8);
    z += static_cast<char>(~len & 0xFF);
    z += static_cast<char>((~len >> 8) & 0xFF);
    z.append(raw, pos, len);
    pos += len;
  } while (pos < raw.size());
  // Adler-32 of the uncompressed bytes, filter bytes included; it closes the zlib stream.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);

  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  Put32(ihdr, static_cast<std::uint32_t>(width));
  Put32(ihdr, static_cast<std::uint32_t>(height));
  ihdr += '\x08';  // bit depth
  ihdr += '\x02';  // colour type RGB
  ihdr += std::string(3, '\0');
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", "");
  return out;
}

std::string DrawAvatarPng(const std::string& seed, int size) {
  // A stand-in profile photo: a person's head and shoulders in a light tone on a background of
  // the seed's own colour, filling the whole square as a photo does.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : seed) h = (h ^ c) * 16777619u;
  // Each channel lands in 60..187. At 187, light() would reach 297 and wrap to 41 in a byte, hence
  // its cap at 255.
  const std::uint8_t r = 60 + (h & 0x7F), g = 60 + ((h >> 8) & 0x7F), bl = 60 + ((h >> 16) & 0x7F);
  auto light = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::min(255, v + 110)); };
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
  const double s = size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double px = (x + 0.5) / s, py = (y + 0.5) / s;
      const bool head = std::hypot(px - 0.5, py - 0.40) < 0.19;
      // Shoulders: the top half of a wide ellipse rising from the bottom edge.
      const bool shoulders = py > 0.66 && std::hypot((px - 0.5) / 0.36, (py - 1.02) / 0.38) < 1.0;
      const bool person = head || shoulders;
      // A soft light from the top: the background darkens towards the bottom.
      const double shade = 1.0 - 0.25 * py;
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * size + x) * 3];
      p[0] = person ? light(r) : static_cast<std::uint8_t>(r * shade);
      p[1] = person ? light(g) : static_cast<std::uint8_t>(g * shade);
      p[2] = person ? light(bl) : static_cast<std::uint8_t>(bl * shade);
    }
  }
  return EncodePng(size, size, rgb);
}

}  // namespace ludo::server
