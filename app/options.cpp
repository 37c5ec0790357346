/*
 * Turns the argument list into an Options struct in a single pass from left to right. Each flag
 * either sets a switch or takes the next argument, which is checked before it counts. The first
 * problem ends the pass with a message in error, leaving the struct partly filled, so callers must
 * not use it after a false result. Flags not given keep the struct's defaults, and a repeated flag
 * overwrites the earlier value.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/core/log.h"

namespace {
// Succeeds only if the whole text is one number: "12x" stops at the x and fails, as do empty text,
// a leading space or plus sign, and a value too large for a long long. On failure out may still
// have been changed, as "12x" leaves 12 in it.
bool ParseInt(std::string_view s, long long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}
// The same rule for decimals. from_chars also accepts "inf" and "nan", which the finite test turns
// away.
bool ParseDouble(std::string_view s, double& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}
}  // namespace

// Points to a string literal, so it must not be freed. The list is separate from the parser: a new
// flag needs a line here and a branch in ParseOptions.
const char* UsageText() {
  return "usage: offroad [flags]\n"
         "  --windowed            play in a window (the default on a first start)\n"
         "  --fullscreen          play full screen\n"
         "  --dev                 offer the developer tools (ad test panel) in the settings\n"
         "  --size WxH            window or offscreen size in pixels (default 1280x720)\n"
         "  --data-dir DIR        where saves and the log live\n"
         "  --assets DIR          where the game's assets are (default: next to the program)\n"
         "  --headless            no window, no GL, no audio device, fixed frame time\n"
         "  --offscreen           real renderer into an offscreen surface, fixed frame time\n"
         "  --script FILE         run an automation script (- reads standard input)\n"
         "  --seconds S           stop after S seconds of game time\n"
         "  --frames N            stop after N frames\n"
         "  --scene N             start in the scene with build index N\n"
         "  --screenshot FILE     write the last frame as PNG\n"
         "  --trace-startup       print the time each start-up phase takes to standard error\n"
         "  --help                show this text\n"
         "  --help-script         list the automation script commands\n";
}

// Help flags are only recorded here, so a bad flag after --help still fails the whole parse.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Moves i onto the value so the loop does not read it as a flag. The value is taken as it
    // stands, even with a leading dash, which lets "--script -" through.
    auto value = [&](const char* flag) -> const char* {
      if (i + 1 >= argc) {
        error = std::string(flag) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--windowed") {
      o.windowed = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--dev") {
      o.dev = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--offscreen") {
      o.offscreen = true;
    } else if (a == "--trace-startup") {
      o.traceStartup = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--help-script") {
      o.helpScript = true;
    } else if (a == "--size") {
      const char* v = value("--size");
      if (!v) return false;
      std::string_view s = v;
      size_t x = s.find('x');
      long long w = 0, h = 0;
      // Splits at the first x: "800x600" gives 800 and 600, while "800x600x2" fails because
      // "600x2" is not a number. The range is tested in long long, before narrowing to int.
      if (x == std::string_view::npos || !ParseInt(s.substr(0, x), w) || !ParseInt(s.substr(x + 1), h) || w < 64 ||
          h < 64 || w > 16384 || h > 16384) {
        error = "--size needs WxH between 64 and 16384, got '" + engine::Excerpt(s) + "'";
        return false;
      }
      // sizeGiven records an explicit size, which makes AddSystems ignore a saved full screen
      // setting.
      o.width = int(w), o.height = int(h), o.sizeGiven = true;
    } else if (a == "--data-dir" || a == "--assets" || a == "--script" || a == "--screenshot") {
      const char* v = value(argv[i]);
      if (!v) return false;
      // Empty text already means "not given" to main, so accepting it would silently drop the
      // flag.
      if (!*v) {
        error = std::string(a) + " needs a non-empty value";
        return false;
      }
      (a == "--data-dir" ? o.dataDir : a == "--assets" ? o.assetsDir : a == "--script" ? o.script : o.screenshot) = v;
    } else if (a == "--seconds") {
      const char* v = value("--seconds");
      if (!v) return false;
      if (!ParseDouble(v, o.seconds) || o.seconds <= 0 || o.seconds > kMaxSeconds) {
        error = "--seconds needs a positive number up to " + std::to_string(long(kMaxSeconds)) + ", got '" +
                engine::Excerpt(v) + "'";
        return false;
      }
    } else if (a == "--frames") {
      const char* v = value("--frames");
      if (!v) return false;
      // Zero is refused because it is the default and stands for no limit.
      if (!ParseInt(v, o.frames) || o.frames <= 0) {
        error = "--frames needs a positive whole number, got '" + engine::Excerpt(v) + "'";
        return false;
      }
    } else if (a == "--scene") {
      const char* v = value("--scene");
      if (!v) return false;
      long long n = 0;
      // Only a rough bound that keeps the int conversion in range; main compares the index with
      // the real scene list.
      if (!ParseInt(v, n) || n < 0 || n > 1000) {
        error = "--scene needs a build index, got '" + engine::Excerpt(v) + "'";
        return false;
      }
      o.scene = int(n);
    } else {
      error = "unknown flag " + engine::Excerpt(a) + " (see --help)";
      return false;
    }
  }
  // Checked after the loop, so the order of the two flags does not matter.
  if (o.headless && o.offscreen) {
    error = "--headless and --offscreen cannot be combined";
    return false;
  }
  return true;
}
