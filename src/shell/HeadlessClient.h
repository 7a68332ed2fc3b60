#pragma once
#include "shell/ClientOptions.h"

namespace render {
class Renderer;
}

namespace shell {

/// Runs the online client with `renderer` drawing it (and taking its input). nullptr: no window.
/// Prints the autopilot's JSON lines on stdout; returns the process exit code.
int RunClient(const ClientOptions& options, render::Renderer* renderer);

/// Runs the real client with no window: the sign-in scene, the menu and the board, driven by the
/// autopilot plan, against the configured server or the built-in one. Prints one JSON object a
/// line on stdout; returns the process exit code (0 after quit, non-zero after an error).
int RunHeadlessClient(const ClientOptions& options);

}  // namespace shell
