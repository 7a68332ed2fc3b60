#pragma once
// Separate processes for the end-to-end tests: a real ludo-server and real headless clients, each
// read line by line from its standard output with a deadline (never a fixed sleep).
#include <sys/types.h>

#include <boost/json.hpp>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

/// A child process whose stdout is read as lines; stderr goes to a file.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::string& stderrFile);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  /// The next line, or nullopt when none came before `deadline` (or the process closed stdout).
  std::optional<std::string> NextLine(std::chrono::steady_clock::time_point deadline);
  void Signal(int sig);
  /// Waits (bounded) for the exit; the exit code, or -1.
  int Wait(std::chrono::seconds limit);
  pid_t pid() const { return child; }
  const std::vector<std::string>& lines() const { return seen; }

 private:
  pid_t child = -1;
  int out = -1;
  std::string buffer;
  std::vector<std::string> seen;
  bool exited = false;
  int status = 0;
};

/// A headless client; its lines are JSON objects.
class Client {
 public:
  Client(const std::string& dir, const std::string& name, const std::string& server, const std::string& plan,
         double timeScale = 8.0, std::optional<uint64_t> seed = std::nullopt, int stepTimeout = 420);
  /// The first line whose "event" is `event` (and that passes `also`), read until `seconds` pass;
  /// nullopt at once when the client reports an error (unless an error is what is awaited).
  std::optional<boost::json::object> WaitFor(const std::string& event, double seconds,
                                             const std::function<bool(const boost::json::object&)>& also = {});
  Process& process() { return proc; }
  std::string Dump() const;

 private:
  Process proc;
};

/// A ludo-server on loopback with SQLite in `dir`.
class Server {
 public:
  /// timeScale: how much faster than real time the referee's clocks and bot pauses run (as the
  /// clients' --time-scale).
  explicit Server(const std::string& dir, int port = 0, double timeScale = 8.0,
                  const std::vector<std::string>& extraArgs = {});
  ~Server();
  int port() const { return boundPort; }
  std::string address() const { return "127.0.0.1:" + std::to_string(boundPort); }
  /// Stops it (SIGTERM) and waits.
  void Stop();
  void Signal(int sig) { proc->Signal(sig); }
  /// Waits (bounded) for it to exit by itself: its exit code, or -1.
  int WaitExit(std::chrono::seconds limit);

 private:
  std::optional<Process> proc;
  int boundPort = 0;
};

/// A fresh folder for one test under the build's temporary folder.
std::string TestDir(const std::string& name);
std::string Str(const boost::json::object& o, const char* key);

/// Makes `friendId` a friend of the account with that e-mail, on the backend at `server`, as the
/// table's add-friend button does; true once the server added it.
bool Befriend(const std::string& server, const std::string& email, const std::string& password,
              const std::string& friendId);

}  // namespace e2e
