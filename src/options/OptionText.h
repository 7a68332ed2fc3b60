#pragma once
// What every option table shares whatever it fills: reading numbers, quoting, and laying out help.
#include <string>
#include <vector>

namespace options {

/// The whole text as a whole number; false when it is not one (or does not fit).
bool ToInt(const std::string& text, int& out);
/// The whole text as a finite number; false when it is not one.
bool ToNumber(const std::string& text, double& out);
/// The text in double quotes, as error messages show what was given.
std::string Quoted(const std::string& text);

/// One line of help: the option with its values on the left, what it does on the right.
struct HelpRow {
  int group = 0;
  std::string left;  ///< e.g. "--port P"
  std::string help;
};
/// The usage line, then each group's title and its rows, the help wrapped at word boundaries
/// under its own column.
std::string LayOutHelp(const std::string& usage, const std::vector<std::string>& groupTitles,
                       const std::vector<HelpRow>& rows);

}  // namespace options
