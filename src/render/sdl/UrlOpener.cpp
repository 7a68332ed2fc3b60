#include "render/sdl/UrlOpener.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace render {

bool UrlOpener::IsOpenable(const std::string& url) {
  if (url.empty() || url.size() > 2048) return false;
  auto startsWith = [&](const char* prefix) {
    std::string p(prefix);
    if (url.size() <= p.size()) return false;
    return std::equal(p.begin(), p.end(), url.begin(),
                      [](char a, char b) { return a == std::tolower((unsigned char)b); });
  };
  if (!startsWith("http://") && !startsWith("https://") && !startsWith("mailto:")) return false;
  return std::none_of(url.begin(), url.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c <= 0x20 || c == 0x7f;
  });
}

std::vector<std::string> UrlOpener::Command(const std::string& url) { return {"xdg-open", url}; }

bool UrlOpener::Open(const std::string& url) {
  if (!IsOpenable(url)) return false;
  std::vector<std::string> args = Command(url);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Fork twice so the opener is adopted by init and never left as a zombie of the game; between
  // fork and exec only async-signal-safe calls are made.
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    setsid();
    pid_t grandchild = fork();
    if (grandchild == 0) {
      execvp(argv[0], argv.data());
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace render
