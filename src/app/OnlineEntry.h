#pragma once
#include <string>
#include <vector>

namespace app {

/// Whether the arguments ask for one of the offline tools of the app (the demo match, the art
/// previews, the frame benchmark) rather than the game with its sign-in, menu and online play.
bool WantsOfflineTool(const std::vector<std::string>& args);

/// Runs the full game: sign-in, menu, online and offline matches, against the server given by
/// --server (or LUDO_SERVER) or the built-in one. In a window unless --headless is given.
/// Returns the process exit code.
int RunOnlineGame(const std::vector<std::string>& args);

}  // namespace app
