#pragma once
#include <map>
#include <optional>
#include <string>

namespace engine {

/// Protected storage for credentials (passwords, tokens, the guest id). On disk the entries are
/// sealed with a random per-install key (XSalsa20-Poly1305) and both files have mode 0600, so the
/// values are never kept in the clear. An empty folder keeps them in memory only.
/// Values never go to the log.
class SecureStore {
 public:
  explicit SecureStore(std::string folder = {});
  std::optional<std::string> Get(const std::string& key) const;
  void Set(const std::string& key, const std::string& value);
  void Erase(const std::string& key);
  void Clear();

 private:
  void Load();
  void Save() const;
  std::string dir;
  std::string key;  // raw sealing key
  std::map<std::string, std::string> entries;
};

}  // namespace engine
