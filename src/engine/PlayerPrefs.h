#pragma once
#include <map>
#include <string>
#include <variant>

namespace engine {

/// Local preferences: integer, float and string values by key, kept in a text file that is
/// rewritten atomically on every change (an empty path keeps them in memory only).
/// A key that was never written reads as the given default (0 / 0.0 / "").
class PlayerPrefs {
 public:
  explicit PlayerPrefs(std::string path = {});
  int GetInt(const std::string& key, int defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = {}) const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const { return values.count(key) != 0; }
  void DeleteKey(const std::string& key);
  void DeleteAll();
  /// Writes the file now; false (and a log line) when it cannot be written.
  bool Save() const;
  const std::string& path() const { return file; }

 private:
  using Value = std::variant<int, float, std::string>;
  void Load();
  std::string file;
  std::map<std::string, Value> values;
};

}  // namespace engine
