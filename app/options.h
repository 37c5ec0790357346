#pragma once
#include <string>

/// The command line of build/offroad.
struct Options {
  bool windowed = false;
  bool fullscreen = false;  // --fullscreen: full screen whatever the saved setting says
  bool dev = false;         // --dev: developer tools in the settings (the ad test panel)
  int width = 1280, height = 720;
  bool sizeGiven = false;
  std::string dataDir;
  std::string assetsDir;
  bool headless = false;
  bool offscreen = false;
  std::string script;  // "-" reads standard input
  double seconds = 0;  // stop after this much game time (0: no limit)
  long long frames = 0;
  int scene = 0;
  std::string screenshot;
  bool traceStartup = false;  // --trace-startup: print the time of each start-up phase
  bool help = false;
  bool helpScript = false;
};

/// Longest --seconds: a year of game time, far beyond any run, and its frame count fits a long long.
inline constexpr double kMaxSeconds = 3.2e7;

/// False with a one-line message for an unknown flag or a bad value.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
const char* UsageText();
