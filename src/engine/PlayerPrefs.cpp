/*
 * Holds typed values in a map and mirrors them to a text file with one entry a line: a kind
 * letter, the key and the value, separated by tabs. The constructor loads the file; after that,
 * reads are answered from memory and each setter rewrites the whole file. Keys and string values
 * are escaped, since raw tabs and newlines mark the fields and lines.
 */
#include "engine/PlayerPrefs.h"

#include <cstdlib>
#include <sstream>

#include "engine/FileUtil.h"
#include "engine/Log.h"

namespace engine {

namespace {

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    // The backslash needs escaping too, or a text holding a backslash followed by t would come
    // back as a tab.
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      // Any other character after a backslash stands for itself, which turns a doubled backslash
      // back into one.
      out += n == 't' ? '\t' : n == 'n' ? '\n' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

PlayerPrefs::PlayerPrefs(std::string path) : file(std::move(path)) { Load(); }

void PlayerPrefs::Load() {
  if (file.empty()) return;
  auto content = ReadFile(file);
  if (!content) return;
  std::istringstream in(*content);
  std::string line;
  while (std::getline(in, line)) {
    auto a = line.find('\t');
    // A missing first tab makes `b` npos as well, so the one check below covers both tabs.
    auto b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) continue;  // a damaged line is skipped, the rest still loads
    std::string kind = line.substr(0, a);
    // With kind i, key coins and value 12, the tabs are at 1 and 7: the key is the 5 characters
    // from index 2, and the value starts at 8.
    std::string key = Unescape(line.substr(a + 1, b - a - 1));
    std::string value = Unescape(line.substr(b + 1));
    // A line with an unknown kind is dropped, and of two lines with the same key the later one
    // wins.
    if (kind == "i") values[key] = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
    else if (kind == "f") values[key] = std::strtof(value.c_str(), nullptr);
    else if (kind == "s") values[key] = value;
  }
}

bool PlayerPrefs::Save() const {
  if (file.empty()) return true;
  std::ostringstream out;
  for (auto& [key, value] : values) {
    if (auto* i = std::get_if<int>(&value)) out << "i\t" << Escape(key) << '\t' << *i << '\n';
    else if (auto* f = std::get_if<float>(&value)) out << "f\t" << Escape(key) << '\t' << *f << '\n';
    else out << "s\t" << Escape(key) << '\t' << Escape(std::get<std::string>(value)) << '\n';
  }
  if (!WriteFileAtomic(file, out.str())) {
    Log::Warning("Could not save preferences to " + file);
    return false;
  }
  return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) const {
  auto it = values.find(key);
  if (it == values.end()) return defaultValue;
  // Values are not converted: a key that holds a float or a string reads as the default here.
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) const {
  auto it = values.find(key);
  if (it == values.end()) return defaultValue;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) const {
  auto it = values.find(key);
  if (it == values.end()) return defaultValue;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
  values[key] = value;
  Save();
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
  values[key] = value;
  Save();
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  values[key] = value;
  Save();
}
void PlayerPrefs::DeleteKey(const std::string& key) {
  // An absent key changes nothing, so the file is not rewritten.
  if (values.erase(key)) Save();
}
void PlayerPrefs::DeleteAll() {
  values.clear();
  Save();
}

}  // namespace engine
