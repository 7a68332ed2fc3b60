/*
 * Looks up font files by name in fixed system folders and returns the first path that exists. The
 * folder from the environment goes to the front of the list, so a font there wins over the
 * system's copy.
 */
#include "render/sdl/FontFiles.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace render {
namespace {

std::string Find(const std::string& file, const std::vector<std::string>& dirs) {
  std::vector<std::string> all;
  if (const char* custom = std::getenv("LUDO_FONT_DIR")) all.emplace_back(custom);
  all.insert(all.end(), dirs.begin(), dirs.end());
  for (const auto& dir : all) {
    std::filesystem::path path = std::filesystem::path(dir) / file;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return path.string();
  }
  // An empty string tells the caller that no folder holds the file; an unreadable folder is passed
  // over, not thrown.
  return {};
}

const std::vector<std::string> kDejaVu{"/usr/share/fonts/truetype/dejavu", "/usr/local/share/fonts/truetype/dejavu"};
const std::vector<std::string> kNoto{"/usr/share/fonts/truetype/noto", "/usr/local/share/fonts/truetype/noto"};

}  // namespace

std::string FontFiles::Regular() { return Find("DejaVuSans.ttf", kDejaVu); }
std::string FontFiles::Bold() { return Find("DejaVuSans-Bold.ttf", kDejaVu); }
std::string FontFiles::Emoji() { return Find("NotoColorEmoji.ttf", kNoto); }

}  // namespace render
