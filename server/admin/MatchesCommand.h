#pragma once
// `ludo-server admin matches list|show ID`: the records of refereed matches.
#include <ostream>
#include <string>
#include <vector>

#include "server/store/Store.h"

namespace ludo::server {

/// args: "matches" and the sub-command. Prints to out (errors to err); returns the exit code.
int RunMatchesCommand(Store& store, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunMatchesCommand(Store& store, const std::vector<std::string>& args);

}  // namespace ludo::server
