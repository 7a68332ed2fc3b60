#pragma once
// Writes small RGB pictures as PNG files (uncompressed deflate blocks): enough for the
// identity stand-in's avatar pictures without an image library.
#include <cstdint>
#include <string>
#include <vector>

namespace ludo::server {

/// rgb holds width*height*3 bytes, rows top to bottom. Returns the PNG file bytes.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

/// A size x size avatar drawn from a seed text: a coloured disc with a lighter ring on a dark field.
std::string DrawAvatarPng(const std::string& seed, int size);

}  // namespace ludo::server
