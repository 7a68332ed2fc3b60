#include "app/AppOptions.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "options/OptionTable.h"
#include "services/net/ServerAddress.h"

namespace app {
namespace {

/// The help's groups, in order.
enum Group { kGame, kTool, kAny };
using Option = options::Option<AppOptions>;
using options::Quoted;
using options::ToInt;
using options::ToNumber;

const options::OptionTable<AppOptions>& Table() {
  using Values = const std::vector<std::string>&;
  static const options::OptionTable<AppOptions> table(
      "ludo", {"The game (sign-in, menu, online and offline matches):", "Tools (no sign-in):", "Any run:"},
      {
          {"--server",
           {"HOST:PORT"},
           "play against that server (or LUDO_SERVER); default: the built-in one",
           kGame,
           [](AppOptions& o, Values v) -> std::string {
             if (!services::net::ServerAddress::Parse(v[0]))
               return "--server takes HOST:PORT (e.g. 127.0.0.1:7450), not " + Quoted(v[0]);
             o.server = v[0];
             return {};
           }},
          {"--identities",
           {"FILE"},
           "the server's identities.json, whose secrets the social sign-in stand-in asks for (or "
           "LUDO_IDENTITIES); default: the built-in server's own",
           kGame,
           [](AppOptions& o, Values v) -> std::string {
             if (v[0].empty()) return "--identities takes a file, not an empty text";
             o.identities = v[0];
             return {};
           }},
          {"--home",
           {"DIR"},
           "keep preferences and the sign-in in DIR (default: the user's data folder)",
           kGame,
           [](AppOptions& o, Values v) -> std::string {
             if (v[0].empty()) return "--home takes a folder, not an empty text";
             o.home = v[0];
             return {};
           }},
          {"--autopilot",
           {"PLAN"},
           "play the steps of PLAN by itself, one JSON line a step, e.g. "
           "\"guest;table:Classic:TwoPlayer:1;auto;leave;quit\"",
           kGame,
           [](AppOptions& o, Values v) -> std::string {
             if (v[0].empty()) return "--autopilot takes a plan of steps, e.g. \"guest;quit\"";
             o.autopilot = v[0];
             return {};
           }},
          {"--step-timeout",
           {"S"},
           "seconds one autopilot step may take before the run fails (default 180)",
           kGame,
           [](AppOptions& o, Values v) -> std::string {
             if (!ToNumber(v[0], o.stepTimeout) || o.stepTimeout <= 0)
               return "--step-timeout takes a number of seconds above 0, not " + Quoted(v[0]);
             return {};
           }},
          {"--time-scale",
           {"K"},
           "game time runs K times as fast as wall time (0 < K <= 20; tests)",
           kGame,
           [](AppOptions& o, Values v) -> std::string {
             if (!ToNumber(v[0], o.timeScale) || o.timeScale <= 0 || o.timeScale > 20)
               return "--time-scale takes a factor above 0 and at most 20, not " + Quoted(v[0]);
             return {};
           }},
          {"--screenshot-dir",
           {"DIR"},
           "the autopilot saves a PNG of each screen it reaches in DIR",
           kGame,
           [](AppOptions& o, Values v) -> std::string {
             if (v[0].empty()) return "--screenshot-dir takes a folder, not an empty text";
             o.screenshotDir = v[0];
             return {};
           }},
          {"--two-seat-show",
           {},
           "at tables of two, show the stakes going into the pot (remembered)",
           kGame,
           [](AppOptions& o, Values) -> std::string {
             o.twoSeatShow = true;
             return {};
           }},
          {"--demo",
           {"2|4"},
           "start an offline match against bots (your seat plays itself)",
           kTool,
           [](AppOptions& o, Values v) -> std::string {
             if (!ToInt(v[0], o.demoSeats) || (o.demoSeats != 2 && o.demoSeats != 4))
               return "--demo takes the number of seats, 2 or 4, not " + Quoted(v[0]);
             return {};
           }},
          {"--preview",
           {},
           "show the board with every piece of table art",
           kTool,
           [](AppOptions& o, Values) -> std::string {
             o.preview = true;
             return {};
           }},
          {"--gallery",
           {},
           "show every sprite and avatar side by side",
           kTool,
           [](AppOptions& o, Values) -> std::string {
             o.gallery = true;
             return {};
           }},
          {"--bench-frames",
           {"N"},
           "render N frames (of the demo, preview or gallery; default the offline match), print frame times as JSON",
           kTool,
           [](AppOptions& o, Values v) -> std::string {
             if (!ToInt(v[0], o.benchFrames) || o.benchFrames <= 0)
               return "--bench-frames takes a count of frames above 0, not " + Quoted(v[0]);
             return {};
           }},
          {"--screenshot-after",
           {"SECONDS", "FILE"},
           "save a PNG after SECONDS of game time, then exit",
           kAny,
           [](AppOptions& o, Values v) -> std::string {
             if (!ToNumber(v[0], o.screenshotAfter) || o.screenshotAfter < 0)
               return "--screenshot-after takes SECONDS (0 or more) and FILE, not " + Quoted(v[0]);
             if (v[1].empty()) return "--screenshot-after takes SECONDS and a FILE name";
             o.screenshotFile = v[1];
             return {};
           }},
          {"--seconds",
           {"S"},
           "stop after S seconds of game time",
           kAny,
           [](AppOptions& o, Values v) -> std::string {
             if (!ToNumber(v[0], o.runSeconds) || o.runSeconds < 0)
               return "--seconds takes a number of seconds (0 or more), not " + Quoted(v[0]);
             return {};
           }},
          {"--click",
           {"X,Y@SECONDS"},
           "click the canvas point (720 x 1280) at that game time (repeatable)",
           kAny,
           [](AppOptions& o, Values v) -> std::string {
             AppOptions::Click click;
             char comma = 0, atSign = 0;
             int used = 0;
             if (std::sscanf(v[0].c_str(), "%f%c%f%c%lf%n", &click.x, &comma, &click.y, &atSign, &click.at, &used) !=
                     5 ||
                 comma != ',' || atSign != '@' || used != int(v[0].size()) || click.at < 0)
               return "--click takes X,Y@SECONDS, e.g. 92,156@2, not " + Quoted(v[0]);
             o.clicks.push_back(click);
             return {};
           }},
          {"--headless",
           {},
           "run without a window or sound (the game then needs --autopilot)",
           kAny,
           [](AppOptions& o, Values) -> std::string {
             o.headless = true;
             return {};
           }},
          {"--seed",
           {"S"},
           "random seed (a whole number; default: 5 for the tools, drawn anew for the game)",
           kAny,
           [](AppOptions& o, Values v) -> std::string {
             uint64_t seed = 0;
             auto [end, ec] = std::from_chars(v[0].data(), v[0].data() + v[0].size(), seed);
             if (v[0].empty() || ec != std::errc() || end != v[0].data() + v[0].size())
               return "--seed takes a whole number from 0 to 18446744073709551615, not " + Quoted(v[0]);
             o.seed = seed;
             return {};
           }},
          {"--window",
           {"WxH"},
           "window size in pixels (at least 90x160)",
           kAny,
           [](AppOptions& o, Values v) -> std::string {
             auto x = v[0].find('x');
             if (x == std::string::npos || !ToInt(v[0].substr(0, x), o.windowWidth) ||
                 !ToInt(v[0].substr(x + 1), o.windowHeight) || o.windowWidth < 90 || o.windowHeight < 160)
               return "--window takes WIDTHxHEIGHT of at least 90x160, e.g. 720x1280, not " + Quoted(v[0]);
             return {};
           }},
          {"--help",
           {},
           "print this text",
           kAny,
           [](AppOptions& o, Values) -> std::string {
             o.help = true;
             return {};
           }},
      });
  return table;
}

// What the combination of options cannot do; empty when it can.
std::string CheckCombination(const AppOptions& o, const std::vector<std::string>& gameOptionsUsed) {
  // The flags add up as 0 or 1 each, so --demo 4 with --gallery gives 2 and is refused.
  if ((o.demoSeats != 0) + o.preview + o.gallery > 1) return "choose one of --demo, --preview and --gallery";
  // Only options typed on the command line are in this list, so a server set through the
  // environment does not stop a tool from running. The message names the first one used.
  if (o.Tool() && !gameOptionsUsed.empty())
    return gameOptionsUsed.front() +
           " is an option of the game; the demo, preview, gallery and frame benchmark do not sign in";
  if (o.headless && o.screenshotAfter >= 0) return "--screenshot-after needs a window: leave out --headless";
  if (o.headless && !o.screenshotDir.empty()) return "--screenshot-dir needs a window: leave out --headless";
  if (!o.screenshotDir.empty() && o.autopilot.empty())
    return "--screenshot-dir names the folder of the autopilot's pictures: add --autopilot PLAN";
  if (o.headless && !o.Tool() && o.autopilot.empty())
    return "ludo --headless has no window to play in: add --autopilot PLAN (e.g. --autopilot \"guest;quit\"), or "
           "leave out --headless to play in a window";
  // Without a window to close, a tool ends by its frame count or its time limit, so one of them
  // must be set. A run with --bench-frames never gets here, which is why three names are enough
  // for the message.
  if (o.headless && o.Tool() && o.benchFrames == 0 && o.runSeconds < 0)
    return "a headless " +
           std::string(o.demoSeats ? "--demo"
                       : o.preview ? "--preview"
                                   : "--gallery") +
           " would run without end: add --seconds S or --bench-frames N";
  return {};
}

}  // namespace

std::string UsageText() { return Table().Help("usage: ludo [options]\n"); }

ParsedOptions ParseAppOptions(const std::vector<std::string>& args, const std::string& environmentServer) {
  ParsedOptions parsed;
  AppOptions& o = parsed.options;
  auto fail = [&](const std::string& message) {
    parsed.error = message + " (see ludo --help)";
    return parsed;
  };
  if (!environmentServer.empty()) {
    if (!services::net::ServerAddress::Parse(environmentServer))
      return fail("LUDO_SERVER takes HOST:PORT (e.g. 127.0.0.1:7450), not " + Quoted(environmentServer));
    o.server = environmentServer;
  }
  std::vector<std::string> used;
  if (std::string error = Table().Parse(args, o, &used); !error.empty()) return fail(error);
  std::vector<std::string> gameOptionsUsed;
  for (const std::string& name : used)
    if (Table().Find(name)->group == kGame) gameOptionsUsed.push_back(name);
  if (o.help) return parsed;
  if (std::string error = CheckCombination(o, gameOptionsUsed); !error.empty()) return fail(error);
  return parsed;
}

}  // namespace app
