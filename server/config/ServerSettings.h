#pragma once
// What ludo-server's command line and settings file say: the server's options and what the
// program itself is asked (a settings file, printing the settings, help). One table declares
// every option; the flags, the file and --print-config all read it.
#include <string>
#include <vector>

#include "options/OptionTable.h"
#include "server/LudoServer.h"

namespace ludo::server {

struct ServerSettings : ServerOptions {
  std::string configFile;    ///< --config FILE: read before the flags, which override it
  bool printConfig = false;  ///< --print-config: print the effective settings and exit
  bool help = false;
};

/// The table of ludo-server's options.
const options::OptionTable<ServerSettings>& ServerOptionTable();
/// The usage text printed by --help, from the table.
std::string ServerUsageText();

/// Reads the settings file named by --config (when given) and then the flags over it, and checks
/// what only the whole can say. Empty when all is well, else what is wrong and what to do.
std::string ReadServerSettings(const std::vector<std::string>& args, ServerSettings& settings);

/// The effective settings in the settings file's form; secrets (a password in the database's
/// address) read "(set)", never the text.
std::string PrintedSettings(const ServerSettings& settings);

/// An address with the password in it replaced by "(set)" (user:PASSWORD@, password=PASSWORD).
std::string WithoutPassword(const std::string& address);

}  // namespace ludo::server
