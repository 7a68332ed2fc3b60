#include "app/AppOptions.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace app {
namespace {

bool ToInt(const std::string& s, int& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool ToSeconds(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size() && out >= 0;
}

}  // namespace

std::string UsageText() {
  return "usage: ludo [options]\n"
         "The game (sign-in, menu, online and offline matches):\n"
         "  --server HOST:PORT               play against that server (or LUDO_SERVER); default: the built-in one\n"
         "  --home DIR                       keep preferences and the sign-in in DIR\n"
         "  --headless                       run without a window or sound\n"
         "  --autopilot PLAN                 play the steps of PLAN by itself, printing one JSON line a step,\n"
         "                                   e.g. \"guest;table:Classic:TwoPlayer:1;auto;leave;quit\"\n"
         "  --two-seat-show                  at tables of two, show the stakes going into the pot (remembered)\n"
         "Tools:\n"
         "  --demo 2|4                       start an offline match against bots (your seat plays itself)\n"
         "  --preview                        show the board with every piece of table art\n"
         "  --gallery                        show every sprite and avatar side by side\n"
         "  --screenshot-after SECONDS FILE  save a PNG after SECONDS of game time, then exit\n"
         "  --bench-frames N                 render N frames, print frame times as JSON, then exit\n"
         "  --seconds S                      stop after S seconds of game time\n"
         "  --click X,Y@SECONDS              click the canvas point (720 x 1280) at that game time\n"
         "  --headless                       run without a window or sound\n"
         "  --seed S                         random seed of the match (default 2)\n"
         "  --window WxH                     window size in pixels\n";
}

ParsedOptions ParseAppOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  AppOptions& o = parsed.options;
  auto fail = [&](const std::string& message) {
    parsed.error = message + " (see ludo --help)";
    return parsed;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto next = [&](std::string& value) {
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--demo") {
      if (!next(v) || !ToInt(v, o.demoSeats) || (o.demoSeats != 2 && o.demoSeats != 4))
        return fail("--demo takes the number of seats, 2 or 4");
    } else if (a == "--preview") {
      o.preview = true;
    } else if (a == "--gallery") {
      o.gallery = true;
    } else if (a == "--screenshot-after") {
      if (!next(v) || !ToSeconds(v, o.screenshotAfter)) return fail("--screenshot-after takes SECONDS and FILE");
      if (!next(o.screenshotFile) || o.screenshotFile.empty()) return fail("--screenshot-after takes SECONDS and FILE");
    } else if (a == "--bench-frames") {
      if (!next(v) || !ToInt(v, o.benchFrames) || o.benchFrames <= 0)
        return fail("--bench-frames takes a positive count");
    } else if (a == "--seconds") {
      if (!next(v) || !ToSeconds(v, o.runSeconds)) return fail("--seconds takes a number of seconds");
    } else if (a == "--click") {
      AppOptions::Click click;
      char comma = 0, atSign = 0;
      int used = 0;
      if (!next(v) ||
          std::sscanf(v.c_str(), "%f%c%f%c%lf%n", &click.x, &comma, &click.y, &atSign, &click.at, &used) != 5 ||
          comma != ',' || atSign != '@' || used != int(v.size()) || click.at < 0)
        return fail("--click takes X,Y@SECONDS, e.g. 92,156@2");
      o.clicks.push_back(click);
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--seed") {
      unsigned long long seed = 0;
      if (!next(v)) return fail("--seed takes a number");
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
      if (ec != std::errc() || end != v.data() + v.size()) return fail("--seed takes a number");
      o.seed = seed;
    } else if (a == "--window") {
      auto x = v.npos;
      if (!next(v) || (x = v.find('x')) == v.npos || !ToInt(v.substr(0, x), o.windowWidth) ||
          !ToInt(v.substr(x + 1), o.windowHeight) || o.windowWidth < 90 || o.windowHeight < 160)
        return fail("--window takes WIDTHxHEIGHT, e.g. 720x1280");
    } else {
      return fail("unknown option " + a);
    }
  }
  if ((o.demoSeats != 0) + o.preview + o.gallery > 1) return fail("choose one of --demo, --preview and --gallery");
  return parsed;
}

}  // namespace app
