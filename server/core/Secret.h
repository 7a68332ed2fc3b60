#pragma once
// Where the server secret (the token signing key) comes from: a file, the environment, or a
// random value created once and kept with mode 0600 in the data directory.
#include <string>

namespace ludo::server {

/// Resolves the secret: explicit value, then secretFile, then env LUDO_SERVER_SECRET, then
/// dataDir/server.secret (created if missing). Without any of them, a random one for this run only.
/// Returns false with a message on an unreadable file.
bool ResolveSecret(const std::string& explicitValue, const std::string& secretFile, const std::string& dataDir,
                   std::string& secret, std::string& error);

}  // namespace ludo::server
