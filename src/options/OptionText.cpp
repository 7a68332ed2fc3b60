#include "options/OptionText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace options {

bool ToInt(const std::string& text, int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool ToNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string LayOutHelp(const std::string& usage, const std::vector<std::string>& groupTitles,
                       const std::vector<HelpRow>& rows) {
  constexpr std::size_t kHelpColumn = 35, kUsageWidth = 100;
  std::string text = usage;
  for (std::size_t group = 0; group < groupTitles.size(); ++group) {
    if (!groupTitles[group].empty()) text += groupTitles[group] + "\n";
    for (const HelpRow& row : rows) {
      if (row.group != int(group)) continue;
      std::string left = "  " + row.left;
      if (left.size() < kHelpColumn)
        left.resize(kHelpColumn, ' ');
      else
        left += " ";
      std::string line = left;
      std::string word;
      std::istringstream words(row.help);
      while (words >> word) {
        if (line.size() + word.size() > kUsageWidth && line.size() > kHelpColumn) {
          text += line + "\n";
          line = std::string(kHelpColumn, ' ');
        } else if (line.back() != ' ') {
          line += " ";
        }
        line += word;
      }
      text += line + "\n";
    }
  }
  return text;
}

}  // namespace options
