/*
 * Starts the game: RunVerify takes the arguments WantsVerify claims, and otherwise the parsed
 * options go to an App.
 */
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppOptions.h"
#include "app/VerifyCommand.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (app::WantsVerify(args)) return app::RunVerify(args, std::cout, std::cerr);
  // getenv gives null when unset, which a string cannot take.
  const char* server = std::getenv("LUDO_SERVER");
  app::ParsedOptions parsed = app::ParseAppOptions(args, server ? server : "");
  if (!parsed.error.empty()) {
    std::cerr << "ludo: " << parsed.error << "\n";
    return 2;
  }
  return app::App(parsed.options).Run();
}
