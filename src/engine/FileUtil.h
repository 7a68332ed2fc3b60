#pragma once
#include <optional>
#include <string>

namespace engine {

/// Writes `content` to `path` through a temporary file and a rename, so a crash never leaves a
/// half-written file. `mode` is the permission of the new file. Creates missing parent folders.
bool WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode = 0644);
std::optional<std::string> ReadFile(const std::string& path);
/// The folder for the app's data: $XDG_DATA_HOME/ludo-vorlo or ~/.local/share/ludo-vorlo.
std::string DefaultDataDir();

}  // namespace engine
