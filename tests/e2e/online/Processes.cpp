#include "Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "services/net/BackendClient.h"

namespace e2e {

Process::Process(const std::vector<std::string>& argv, const std::string& stderrFile) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  child = fork();
  if (child == 0) {
    dup2(fds[1], STDOUT_FILENO);
    int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
    close(fds[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from
    // the test process, and Wait then reports 127.
    _exit(127);
  }
  // While the parent held this write end open, read would never report end of file after the
  // child's exit.
  close(fds[1]);
  out = fds[0];
}

// Kills and reaps a child that Wait has not already reaped; once reaped, its pid may belong to
// another process, hence the check of `exited`.
Process::~Process() {
  if (!exited && child > 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  if (out >= 0) close(out);
}

// Buffered lines are handed out before the deadline is looked at. After a chunk "a\nb\nc", two
// calls return "a" and "b" without polling, and "c" stays until its newline arrives; if stdout
// closes first, it is never returned.
std::optional<std::string> Process::NextLine(std::chrono::steady_clock::time_point deadline) {
  while (true) {
    auto nl = buffer.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      seen.push_back(line);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left.count()));
    // A timeout or an interrupting signal goes round again, where the time left is worked out
    // afresh.
    if (r <= 0) continue;
    char chunk[4096];
    ssize_t n = read(out, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

void Process::Signal(int sig) {
  if (!exited && child > 0) kill(child, sig);
}

// Returns -1 both when the limit passes and when a signal ended the child. After a timeout the
// child still runs and Wait may be called again; after an exit the stored status answers at once.
int Process::Wait(std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!exited) {
    pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child) {
      exited = true;
      break;
    }
    if (std::chrono::steady_clock::now() > end) return -1;
    // Bounded wait for the child's exit: the kernel offers no deadline-taking waitpid.
    pollfd none{-1, 0, 0};
    poll(&none, 0, 20);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
// The home folder depends only on `dir` and `name`, so a later client with the same two starts on
// what the earlier one left there.
std::vector<std::string> ClientArgs(const std::string& dir, const std::string& name, const std::string& server,
                                    const std::string& plan, double timeScale, std::optional<uint64_t> seed,
                                    int stepTimeout) {
  std::vector<std::string> args{LUDO_CLIENT_BIN,  "--headless",
                                "--server",       server,
                                "--home",         dir + "/" + name,
                                "--autopilot",    plan,
                                "--time-scale",   std::to_string(timeScale),
                                "--step-timeout", std::to_string(stepTimeout),
                                "--identities",   dir + "/data/identities.json"};
  if (seed) {
    args.push_back("--seed");
    args.push_back(std::to_string(*seed));
  }
  return args;
}
}  // namespace

Client::Client(const std::string& dir, const std::string& name, const std::string& server, const std::string& plan,
               double timeScale, std::optional<uint64_t> seed, int stepTimeout)
    : proc(ClientArgs(dir, name, server, plan, timeScale, seed, stepTimeout), dir + "/" + name + ".err") {}

// Lines passed over are gone for later calls, though Dump still shows them. One deadline covers
// the whole call, however many lines arrive: 0.5 seconds gives 500 ms in total.
std::optional<boost::json::object> Client::WaitFor(const std::string& event, double seconds,
                                                   const std::function<bool(const boost::json::object&)>& also) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (auto line = proc.NextLine(deadline)) {
    boost::system::error_code ec;
    auto value = boost::json::parse(*line, ec);
    if (ec || !value.is_object()) continue;
    const auto& o = value.as_object();
    // Tested before the error check below, so that a caller awaiting "error" receives that line.
    if (Str(o, "event") == event && (!also || also(o))) return o;
    if (Str(o, "event") == "error") return std::nullopt;  // the client gave up: what was awaited never comes
  }
  return std::nullopt;
}

std::string Client::Dump() const {
  std::string text;
  for (const auto& l : proc.lines()) text += l + "\n";
  return text;
}

Server::Server(const std::string& dir, int port, double timeScale, const std::vector<std::string>& extraArgs) {
  std::vector<std::string> args{LUDO_SERVER_BIN, "--port", std::to_string(port), "--db", "sqlite:" + dir + "/ludo.db",
                                "--data-dir", dir + "/data", "--bind", "127.0.0.1", "--identity-stand-in",
                                // The referee's clocks and the bots' pauses run as fast as the clients do.
                                "--referee-time-scale", std::to_string(timeScale),
                                // A journey's stop does not wait for matches (a drain is its own test).
                                "--drain-seconds", "2"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  proc.emplace(args, dir + "/server.err");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (auto line = proc->NextLine(deadline)) {
    auto at = line->rfind(':');
    if (line->rfind("listening on", 0) == 0 && at != std::string::npos) {
      boundPort = std::stoi(line->substr(at + 1));
      return;
    }
  }
  throw std::runtime_error("ludo-server did not start");
}

Server::~Server() { Stop(); }

// A server still running after 20 seconds is killed by the reset. The reset also makes a second
// call, such as the destructor's, do nothing.
void Server::Stop() {
  if (!proc) return;
  proc->Signal(SIGTERM);
  proc->Wait(std::chrono::seconds(20));
  proc.reset();
}

int Server::WaitExit(std::chrono::seconds limit) {
  if (!proc) return -1;
  int code = proc->Wait(limit);
  if (code != -1) proc.reset();
  return code;
}

// Deletes whatever an earlier run left under this name, so tests that may run at the same time
// need different names.
std::string TestDir(const std::string& name) {
  std::string dir = std::string(LUDO_E2E_TMP) + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A missing member and one that is not a string both give an empty string, so numbers have to be
// read another way.
std::string Str(const boost::json::object& o, const char* key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

bool Befriend(const std::string& server, const std::string& email, const std::string& password,
              const std::string& friendId) {
  services::net::BackendClient backend(*services::net::ServerAddress::Parse(server), "ludo-vorlo");
  bool done = false, added = false;
  backend.LoginWithEmailAddress(
      email, password,
      [&](const services::net::SignInResult&) {
        backend.AddFriend(
            friendId, [&] { added = done = true; }, [&](const std::string&, const std::string&) { done = true; });
      },
      [&](const services::net::BackendError&) { done = true; });
  // The loop drives the backend until a callback sets `done`, for at most 1000 rounds with pauses
  // of 10 ms, about ten seconds of waiting. A refused sign-in, a refused friend and running out of
  // rounds all leave `added` false.
  for (int i = 0; i < 1000 && !done; ++i) {
    backend.Service();
    pollfd none{-1, 0, 0};
    poll(&none, 0, 10);
  }
  return added;
}

}  // namespace e2e
