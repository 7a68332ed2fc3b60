#pragma once
// `ludo verify FILE`: checks the dice of a kept match record from the command line.
#include <ostream>
#include <string>
#include <vector>

namespace app {

/// True when the arguments ask for the verify command.
bool WantsVerify(const std::vector<std::string>& args);
/// Runs it: 0 when the dice check out, 1 when they do not, 2 when the file cannot be read.
int RunVerify(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
