#pragma once
// A program the tests start and stop (redis-server, a ludo-server node): started with an argument
// list, its first line of output read with a deadline, ended by a signal.
#include <string>
#include <vector>

namespace ludo::testing {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Kill(9); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// Starts args[0] with the arguments; with firstLine, waits (at most timeoutMs) for a line of its
  /// standard output starting with `expect` and returns it there. Output is discarded otherwise.
  bool Start(const std::vector<std::string>& args, const std::string& expect = "", std::string* firstLine = nullptr,
             int timeoutMs = 10000);
  /// Sends the signal and waits for the process to end.
  void Kill(int signal);
  bool running() const { return pid_ > 0; }

 private:
  int pid_ = -1;
};

/// A TCP port on 127.0.0.1 that nothing listens on right now (the system picks it).
int FreeLoopbackPort();
/// The full path of a program on PATH, or "" when there is none.
std::string FindProgram(const std::string& name);

}  // namespace ludo::testing
