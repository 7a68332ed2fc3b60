#include "server/config/SettingsFile.h"

#include <toml++/toml.h>

#include <sstream>

namespace ludo::server {
namespace {

// One TOML value as the text a flag would have been given; false when it is no scalar.
bool AsText(const toml::node& node, std::string& out, bool& isBool) {
  isBool = false;
  if (auto s = node.as_string()) {
    out = s->get();
    return true;
  }
  if (auto i = node.as_integer()) {
    out = std::to_string(i->get());
    return true;
  }
  if (auto f = node.as_floating_point()) {
    std::ostringstream text;
    text << f->get();
    out = text.str();
    return true;
  }
  if (auto b = node.as_boolean()) {
    out = b->get() ? "true" : "false";
    isBool = true;
    return true;
  }
  return false;
}

}  // namespace

std::vector<SettingsEntry> ReadSettingsFile(const std::string& path, std::string& error) {
  std::vector<SettingsEntry> entries;
  toml::table document;
  try {
    document = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    std::ostringstream where;
    where << path << ":" << e.source().begin.line << ":" << e.source().begin.column << ": " << e.description()
          << " (the settings file is TOML: key = value, one a line)";
    error = where.str();
    return {};
  }
  for (const auto& [key, node] : document) {
    SettingsEntry entry{std::string(key.str()), {}, {}};
    std::string text;
    bool isBool = false;
    if (AsText(node, text, isBool)) {
      entry.values.push_back({text});
    } else if (auto list = node.as_array()) {
      // A list: a repeatable option given once per item (an item that is itself a list gives an
      // option of several values).
      for (const toml::node& item : *list) {
        if (AsText(item, text, isBool)) {
          entry.values.push_back({text});
        } else if (auto inner = item.as_array()) {
          std::vector<std::string> values;
          for (const toml::node& v : *inner)
            if (AsText(v, text, isBool)) values.push_back(text);
          entry.values.push_back(values);
        } else {
          entry.fault = "takes plain values, not a table";
        }
      }
    } else {
      entry.fault = "takes a value (a number, a text in quotes, true or false), not a table: the file has no sections";
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace ludo::server
