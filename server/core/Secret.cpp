#include "server/core/Secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/core/Crypto.h"
#include "server/core/Log.h"
#include "server/core/PrivateFile.h"

namespace ludo::server {

namespace {
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return true;
}
}  // namespace

bool ResolveSecret(const std::string& explicitValue, const std::string& secretFile, const std::string& dataDir,
                   std::string& secret, std::string& error) {
  if (!explicitValue.empty()) {
    secret = explicitValue;
    return true;
  }
  if (!secretFile.empty()) {
    if (!ReadFile(secretFile, secret) || secret.size() < 16) {
      error = "cannot read a secret of at least 16 characters from " + secretFile;
      return false;
    }
    return true;
  }
  if (const char* env = std::getenv("LUDO_SERVER_SECRET"); env != nullptr && *env != '\0') {
    secret = env;
    return true;
  }
  if (dataDir.empty()) {
    secret = RandomHex(32);
    LogWarning("no data directory or secret setting: tokens are valid for this run only");
    return true;
  }
  std::string path = (std::filesystem::path(dataDir) / "server.secret").string();
  if (ReadFile(path, secret) && secret.size() >= 16) {
    // A secret an older server left readable to others is narrowed to the server's user.
    std::error_code ignored;
    std::filesystem::permissions(path, kPrivateFileMode, ignored);
    return true;
  }
  if (!MakePrivateFolder(dataDir, error)) return false;
  secret = RandomHex(32);
  // O_EXCL: never through a link someone placed there, never over another server's new secret.
  int fd = OpenPrivateFile(path, O_WRONLY | O_EXCL, error);
  if (fd < 0) {
    error = "cannot create the secret file: " + error;
    return false;
  }
  bool ok = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    error = "cannot write the secret file " + path;
    return false;
  }
  LogInfo("created a new server secret in the data directory");
  return true;
}

}  // namespace ludo::server
