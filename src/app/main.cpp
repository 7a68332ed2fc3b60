#include <iostream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppOptions.h"
#include "app/OnlineEntry.h"
#include "app/VerifyCommand.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (app::WantsVerify(args)) return app::RunVerify(args, std::cout, std::cerr);
  // The demo match, the previews and the frame benchmark run on their own; everything else is the
  // game with its sign-in, menu and rooms.
  if (!app::WantsOfflineTool(args)) return app::RunOnlineGame(args);
  app::ParsedOptions parsed = app::ParseAppOptions(args);
  if (!parsed.error.empty()) {
    std::cerr << "ludo: " << parsed.error << "\n";
    return 2;
  }
  return app::App(parsed.options).Run();
}
