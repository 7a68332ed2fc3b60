// The game as a player starts it: `ludo` with no options but the autopilot that plays for the
// player, in a real window under the X server the test runs in (xvfb-run), with SDL's disk audio
// driver and a data folder of its own. It signs in as a guest and quits; started again it is the
// same guest with the same coins, and the sound of its match reaches the audio file. Two games on
// one machine share the built-in server; when the one that runs it quits, the other takes it over
// and signs in again by itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ClientRun {
  int exitCode = -1;
  std::vector<std::string> lines;  ///< what it printed on stdout
  /// The value of a member in the first line of that event, e.g. Member("signed_in", "id").
  std::string Member(const std::string& event, const std::string& member) const {
    for (const auto& line : lines) {
      if (line.find("\"event\":\"" + event + "\"") == std::string::npos) continue;
      auto at = line.find("\"" + member + "\":");
      if (at == std::string::npos) return {};
      at += member.size() + 3;
      auto end = line.find_first_of(",}", line[at] == '"' ? line.find('"', at + 1) : at);
      std::string value = line.substr(at, end - at);
      if (!value.empty() && value.front() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
    return {};
  }
};

class WindowClient : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::temp_directory_path() / ("ludo-window-client-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
  }
  void TearDown() override { fs::remove_all(home); }

  /// Runs `ludo --autopilot PLAN` with the test's data folder and the sound going to `audioFile`.
  ClientRun Ludo(const std::string& plan, const fs::path& audioFile) {
    fs::path out = home / "stdout.txt";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("SDL_AUDIODRIVER=", 0) == 0 ||
          entry.rfind("SDL_DISKAUDIOFILE=", 0) == 0 || entry.rfind("LUDO_SERVER=", 0) == 0)
        continue;
      env.push_back(entry);
    }
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("SDL_AUDIODRIVER=disk");
    env.push_back("SDL_DISKAUDIOFILE=" + audioFile.string());
    std::vector<std::string> args{LUDO_BINARY, "--autopilot", plan, "--step-timeout", "240", "--time-scale", "8"};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ClientRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, LUDO_BINARY, &actions, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
  }

  /// Samples of the 16-bit audio file that are clearly not silence.
  static size_t LoudSamples(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t loud = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      int16_t sample = int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8);
      if (sample > 200 || sample < -200) ++loud;
    }
    return loud;
  }

  /// The environment of a game of this test: its data folder, no configured server.
  std::vector<std::string> Environment(const fs::path& audioFile) const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("SDL_AUDIODRIVER=", 0) == 0 ||
          entry.rfind("SDL_DISKAUDIOFILE=", 0) == 0 || entry.rfind("LUDO_SERVER=", 0) == 0)
        continue;
      env.push_back(entry);
    }
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("SDL_AUDIODRIVER=disk");
    env.push_back("SDL_DISKAUDIOFILE=" + audioFile.string());
    return env;
  }

  fs::path home;
};

/// A game running beside the test, whose JSON lines are read as they come.
class LiveGame {
 public:
  LiveGame(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> all{LUDO_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid, LUDO_BINARY, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out = fds[0];
  }
  ~LiveGame() {
    Stop();
    if (out >= 0) close(out);
  }
  /// The next line holding `text`, waiting up to `seconds` for it; empty when none came.
  std::string WaitFor(const std::string& text, int seconds) {
    while (true) {
      auto newline = buffer.find('\n');
      if (newline != std::string::npos) {
        std::string line = buffer.substr(0, newline);
        buffer.erase(0, newline + 1);
        seen += line + "\n";
        if (line.find(text) != std::string::npos) return line;
        continue;
      }
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, seconds * 1000) <= 0) return {};
      char chunk[4096];
      ssize_t n = read(out, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer.append(chunk, size_t(n));
    }
  }
  /// Asks the game to end as the desktop does, and waits for it; its exit code.
  int Stop() {
    if (pid <= 0) return -1;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& printed() const { return seen; }

 private:
  pid_t pid = -1;
  int out = -1;
  std::string buffer, seen;
};

std::string IdOf(const std::string& signedInLine) {
  auto at = signedInLine.find("\"id\":\"");
  if (at == std::string::npos) return {};
  at += 6;
  return signedInLine.substr(at, signedInLine.find('"', at) - at);
}

std::string Printed(const ClientRun& run) {
  std::ostringstream all;
  for (const auto& line : run.lines) all << line << "\n";
  return all.str();
}

TEST_F(WindowClient, RemembersTheGuestAndPlaysTheMatchAloud) {
  ClientRun first = Ludo("guest;quit", home / "first.raw");
  ASSERT_EQ(first.exitCode, 0) << Printed(first);
  std::string id = first.Member("signed_in", "id"), coins = first.Member("signed_in", "coins");
  ASSERT_FALSE(id.empty()) << Printed(first);
  EXPECT_TRUE(fs::exists(home / "data/ludo-vorlo/prefs.txt")) << "the preferences live in the user's data folder";
  EXPECT_FALSE(fs::exists(home / "data/ludo-vorlo/server.port")) << "the built-in server left with its game";

  // Started again: the remembered guest signs in by itself, and plays a table against bots.
  ClientRun second = Ludo("guest;offline:2:1;auto;leave;quit", home / "second.raw");
  ASSERT_EQ(second.exitCode, 0) << Printed(second);
  EXPECT_EQ(second.Member("signed_in", "id"), id) << "a new guest was made: " << Printed(second);
  EXPECT_EQ(second.Member("signed_in", "coins"), coins);
  EXPECT_FALSE(second.Member("match_end", "places").empty()) << Printed(second);
  EXPECT_GT(LoudSamples(home / "second.raw"), 1000u) << "the match made no sound";
}

TEST_F(WindowClient, TheSecondGameTakesOverTheBuiltInServerWhenTheFirstQuits) {
  // Two games of one home (one player's two windows) share that home's built-in server.
  auto args = [&](const char*) {
    return std::vector<std::string>{"--headless", "--home", (home / "data/ludo-vorlo").string(), "--autopilot",
                                    "guest;idle"};
  };
  LiveGame first(args("first"), Environment(home / "first.raw"));
  ASSERT_FALSE(first.WaitFor("signed_in", 60).empty()) << first.printed();
  LiveGame second(args("second"), Environment(home / "second.raw"));
  std::string signedIn = second.WaitFor("signed_in", 60);
  ASSERT_FALSE(signedIn.empty()) << second.printed();

  EXPECT_EQ(first.Stop(), 0);  // its built-in server goes with it
  EXPECT_FALSE(second.WaitFor("\"name\":\"LoginSplash\"", 30).empty())
      << "the lost connection goes back to the sign-in";
  EXPECT_FALSE(second.WaitFor("MenuScene", 60).empty()) << second.printed();
  std::string again = second.WaitFor("signed_in", 30);
  ASSERT_FALSE(again.empty()) << "the second game was stranded: " << second.printed();
  EXPECT_EQ(IdOf(again), IdOf(signedIn)) << "the same account, from the same database";
  EXPECT_TRUE(fs::exists(home / "data/ludo-vorlo/server.port")) << "the server now lives in the second game";
  EXPECT_EQ(second.Stop(), 0);
}

}  // namespace
