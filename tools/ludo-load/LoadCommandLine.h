#pragma once
// What ludo-load's command line asks for: a load, soak or flood run, against a server it spawns or
// one that runs, on which cores. One option table declares every flag; the checks of the whole
// (the bounds a run keeps) live apart from it.
#include <sched.h>

#include <string>
#include <vector>

#include "tools/ludo-load/FloodRun.h"
#include "tools/ludo-load/LoadRun.h"
#include "tools/ludo-load/SoakRun.h"

namespace ludo::load {

struct LoadCommandLine {
  LoadOptions load;
  SoakOptions soak;
  FloodOptions flood;
  bool soakMode = false;
  bool floodMode = false;
  std::string spawn, secretFile, server, serverIoThreads = "1", loadCpus, serverCpus;
  bool help = false;
};

/// Reads the arguments after the program name and checks the run they ask for; it also hands the
/// mode's own options their shared values (a soak's clients, a flood's seconds). Empty when all
/// is well, else what is wrong.
std::string ReadLoadCommandLine(const std::vector<std::string>& args, LoadCommandLine& line);
/// The --help text, from the table.
std::string LoadUsageText();
/// A core list such as "0-3,8" as a set; false when it is not one.
bool ParseCpus(const std::string& text, cpu_set_t& set);

}  // namespace ludo::load
