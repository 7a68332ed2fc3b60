// ludo-sim: plays offline matches headless, as fast as the CPU allows, through the real board
// scene: the local seat on auto-play against bots, on the event-driven clock. With --core the same
// matches (the same dice for a seed) are played on the rules core alone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/Log.h"
#include "scenes/MatchRunner.h"

namespace {

void Usage() {
  std::fprintf(stderr, "usage: ludo-sim [--games N] [--seats 2|4] [--mode classic|master|quick] [--seed S] [--core]\n");
}

bool ParseMode(const std::string& text, state::MyGameMode& mode) {
  if (text == "classic")
    mode = state::MyGameMode::Classic;
  else if (text == "master")
    mode = state::MyGameMode::Master;
  else if (text == "quick")
    mode = state::MyGameMode::Quick;
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  scenes::MatchRunner::Settings settings;
  bool coreOnly = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* value = nullptr;
    if (arg == "--games" && (value = next())) {
      settings.games = std::strtoull(value, nullptr, 10);
    } else if (arg == "--seats" && (value = next())) {
      settings.match.seats = std::atoi(value);
      if (settings.match.seats != 2 && settings.match.seats != 4) {
        Usage();
        return 2;
      }
    } else if (arg == "--mode" && (value = next())) {
      if (!ParseMode(value, settings.match.mode)) {
        Usage();
        return 2;
      }
    } else if (arg == "--seed" && (value = next())) {
      settings.seed = std::strtoull(value, nullptr, 10);
    } else if (arg == "--core") {
      coreOnly = true;
    } else {
      Usage();
      return 2;
    }
  }
  engine::Log::SetSink(nullptr);
  auto start = std::chrono::steady_clock::now();
  scenes::MatchRunner::Totals totals =
      coreOnly ? scenes::MatchRunner::RunCore(settings) : scenes::MatchRunner::Run(settings);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double mean = totals.games ? static_cast<double>(totals.rolls) / static_cast<double>(totals.games) : 0.0;
  std::printf(
      "{\"games\":%llu,\"finished\":%llu,\"rolls\":%llu,\"moves\":%llu,\"captures\":%llu,"
      "\"mean_rolls_per_game\":%.2f,\"seconds\":%.3f,\"games_per_sec\":%.1f,\"rolls_per_sec\":%.0f}\n",
      static_cast<unsigned long long>(totals.games), static_cast<unsigned long long>(totals.finished),
      static_cast<unsigned long long>(totals.rolls), static_cast<unsigned long long>(totals.moves),
      static_cast<unsigned long long>(totals.captures), mean, seconds,
      seconds > 0 ? static_cast<double>(totals.games) / seconds : 0.0,
      seconds > 0 ? static_cast<double>(totals.rolls) / seconds : 0.0);
  return totals.finished == totals.games ? 0 : 1;
}
