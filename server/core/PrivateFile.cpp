#include "server/core/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ludo::server {

int OpenPrivateFile(const std::filesystem::path& path, int flags, std::string& error) {
  int fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return -1;
  }
  // The mode given to open(2) counts only for a new file: an older one is narrowed here.
  if (::fchmod(fd, 0600) != 0) {
    error = "cannot make " + path.string() + " private (mode 0600): " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool MakePrivateFile(const std::filesystem::path& path, std::string& error) {
  int fd = OpenPrivateFile(path, O_RDWR, error);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool WritePrivateFile(const std::filesystem::path& path, std::string_view contents, std::string& error) {
  int fd = OpenPrivateFile(path, O_WRONLY | O_TRUNC, error);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + path.string() + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) error = "cannot write " + path.string() + " to the disk: " + std::strerror(errno);
  return synced;
}

bool MakePrivateFolder(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return true;
  std::filesystem::create_directories(path, ec);
  if (!ec) std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
  if (ec) error = "cannot create the folder " + path.string() + ": " + ec.message();
  return !ec;
}

}  // namespace ludo::server
