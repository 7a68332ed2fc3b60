#pragma once
// A settings file in TOML, read through a program's option table: each key is an option's name
// without the dashes (`port = 7450`, `address-limit-exempt = ["10.0.0.1"]`, `quiet = true`) and is
// checked exactly as the flag is. An unknown key, a key that a file may not set and a bad value
// are refused with the key's name.
#include <string>

#include "options/OptionTable.h"

namespace ludo::server {

/// The keys and values of a TOML document as the table's rows read them, in the document's
/// order: each value given as the flag's values would be. Empty, or the first fault.
struct SettingsEntry {
  std::string key;
  std::vector<std::vector<std::string>> values;  ///< one list of values per time the option is given
  std::string fault;                             ///< what is wrong with the value's type
};
/// Parses the file; `error` says where the TOML is malformed or the file unreadable.
std::vector<SettingsEntry> ReadSettingsFile(const std::string& path, std::string& error);

/// Applies the file's settings to `target` through `table`. Empty, or the first fault with the
/// key's name.
template <class T>
std::string ApplySettingsFile(const std::string& path, const options::OptionTable<T>& table, T& target) {
  std::string error;
  std::vector<SettingsEntry> entries = ReadSettingsFile(path, error);
  if (!error.empty()) return error;
  for (const SettingsEntry& entry : entries) {
    const options::Option<T>* row = table.FindKey(entry.key);
    const std::string where = path + ": " + entry.key + ": ";
    if (row == nullptr)
      return path + ": unknown setting " + options::Quoted(entry.key) + " (a setting is an option's name without " +
             "the dashes)";
    if (!row->inFile) return where + "is not a setting for a file: give " + row->name + " on the command line";
    if (!entry.fault.empty()) return where + entry.fault;
    if (row->values.empty()) {
      // A switch: true turns it on, false leaves the default.
      if (entry.values.size() != 1 || entry.values[0].size() != 1 ||
          (entry.values[0][0] != "true" && entry.values[0][0] != "false"))
        return where + "takes true or false";
      if (entry.values[0][0] == "true")
        if (std::string e = row->apply(target, {}); !e.empty()) return where + e;
      continue;
    }
    if (entry.values.size() > 1 && !row->repeatable) return where + "takes one value, not a list";
    for (const auto& values : entry.values) {
      if (values.size() != row->values.size())
        return where + "takes " + std::to_string(row->values.size()) + " values, not " + std::to_string(values.size());
      if (std::string e = row->apply(target, values); !e.empty()) return where + e;
    }
  }
  return {};
}

}  // namespace ludo::server
