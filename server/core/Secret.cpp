/*
 * Finds the server secret by trying the sources in a fixed order and stopping at the first one
 * that is set. A configured secret file that fails is an error and does not fall through to the
 * next source. Only the data directory path creates a file, so that later runs read the same
 * secret back.
 */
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
    // The length counts after ReadFile has cut trailing spaces and line ends, so 15 characters and
    // a newline are refused.
    if (!ReadFile(secretFile, secret) || secret.size() < 16) {
      error = "cannot read a secret of at least 16 characters from " + secretFile;
      return false;
    }
    return true;
  }
  // A variable that is set but empty counts as not set.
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
  if (ReadFile(path, secret) && secret.size() >= 16) return true;
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  secret = RandomHex(32);
  // O_EXCL refuses a file that already exists, so one that was unreadable or too short above leads
  // to an error and is never overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    error = "cannot create the secret file " + path;
    return false;
  }
  // Success needs the whole text written and flushed to disk, since tokens signed with this secret
  // must still verify after a restart.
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
