// The online client without a window, for end-to-end tests and load: `ludo-online-client
// --headless --server HOST:PORT --home DIR --autopilot PLAN`.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/HeadlessClient.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = shell::ParseClientOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "ludo: %s\n", error.c_str());
    return 2;
  }
  return shell::RunHeadlessClient(*options);
}
