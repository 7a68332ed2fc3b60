/*
 * Starts programs with posix_spawn, can read their output through a pipe until an expected line
 * appears, and later signals and reaps them. Start stores the process id that Kill needs, and it
 * stays stored when the expected line never comes, so a false result can still leave a child for
 * Kill or the destructor to end. Since posix_spawn does not search PATH, args[0] must be a path,
 * such as one from FindProgram.
 */
#include "tests/integration/support/ChildProcess.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace ludo::testing {

bool ChildProcess::Start(const std::vector<std::string>& args, const std::string& expect, std::string* firstLine,
                         int timeoutMs) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (firstLine != nullptr)
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // argv needs writable char pointers, so they point into this copy, which must stay alive and
  // unchanged until the spawn.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds the write end, read() could never report end of file, and a child that
  // exits early would cost the full timeout.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  pid_ = pid;
  if (firstLine == nullptr) {
    close(fds[0]);
    return true;
  }
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // A blocking read would ignore the deadline; now it returns -1 when there is no data, and the
  // loop checks the clock again.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  bool found = false;
  while (!found && std::chrono::steady_clock::now() < deadline) {
    char buf[256];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      std::this_thread::yield();
      continue;
    }
    text.append(buf, static_cast<std::size_t>(n));
    // Rescans all the text so far, so a line split over two reads, "rea" then "dy\n", matches once
    // its newline is in.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = text.substr(start, end - start);
      // A prefix test; an empty expect accepts the first complete line.
      if (line.rfind(expect, 0) == 0) {
        *firstLine = line;
        found = true;
        break;
      }
    }
  }
  close(fds[0]);
  return found;
}

// The wait has no time limit, so the signal must be one that ends the child. Resetting pid_ makes
// a second call, such as the destructor's, do nothing.
void ChildProcess::Kill(int signal) {
  if (pid_ <= 0) return;
  kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

int FreeLoopbackPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose, and getsockname reads the choice back. The result stays 0 if
  // either call fails.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  dirs += ":/usr/sbin:/usr/bin";
  // With "/opt/bin:/usr/sbin:/usr/bin" the first colon is at 8, so "/opt/bin" is tried and the
  // next start is 9. At the last entry end is npos and substr takes the rest.
  for (std::size_t start = 0;;) {
    auto end = dirs.find(':', start);
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

}  // namespace ludo::testing
