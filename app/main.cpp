// build/offroad: the game, and the automation runner that drives it for tests.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "engine/automation/automation.h"
#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/startup_trace.h"
#include "engine/core/time.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/ui.h"
#include "game/core/scenes.h"
#include "game/register.h"
#include "options.h"
#include "save_notice.h"
#include "systems.h"

namespace fs = std::filesystem;

namespace {

// Follows the running program's own link, so the folder is right whatever the working directory
// is. Where the link cannot be read, argv[0] is made absolute instead.
std::string ProgramFolder(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self.parent_path().string();
}

// SDL hands over a string that must be released with SDL_free, and null when it has no folder to
// offer. The trailing slash goes because main appends names such as "/prefs.db". The fallback is
// relative to the working directory.
std::string DefaultDataFolder() {
  char* p = SDL_GetPrefPath("", "offroad-missions");
  std::string out = p ? p : "";
  SDL_free(p);
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out.empty() ? std::string(".offroad-missions") : out;
}

}  // namespace

// Runs in a strict order: options, cheap checks of paths, engine, systems, first scene, then one
// of three frame loops. Bad flags and unusable files exit with 2, a failed build list, display or
// first scene with 1; otherwise the script's result or 0 is returned.
int main(int argc, char** argv) {
  Options opt;
  std::string error;
  if (!ParseOptions(argc, argv, opt, error)) {
    std::fprintf(stderr, "offroad: %s\n", error.c_str());
    return 2;
  }
  // Both help texts are answered before the asset and data folder checks, so they work without
  // either.
  if (opt.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  // Must come before the first Mark, so that the mark finds the trace already switched on.
  if (opt.traceStartup) engine::startup::Enable(true);
  engine::startup::Mark("main: options read");
  if (opt.helpScript) {
    std::fputs(engine::AutomationRunner::HelpText().c_str(), stdout);
    return 0;
  }
  if (!opt.script.empty() && opt.script != "-") {
    std::error_code sec;
    if (!fs::is_regular_file(opt.script, sec)) {
      std::fprintf(stderr, "offroad: --script %s: %s\n", engine::Excerpt(opt.script, 200).c_str(),
                   fs::exists(opt.script, sec) ? "not a regular file" : "no such file");
      return 2;
    }
  }
  if (!opt.screenshot.empty()) {
    // Refuse at once a picture that could never be written, instead of after the whole run.
    std::error_code sec;
    // The status is taken before the write test below, because that test creates a missing file
    // and would hide whether it was there before.
    auto st = fs::status(opt.screenshot, sec);
    bool existed = fs::exists(st);
    if (existed && !fs::is_regular_file(st)) {
      std::fprintf(stderr, "offroad: --screenshot %s: not a regular file\n",
                   engine::Excerpt(opt.screenshot, 200).c_str());
      return 2;
    }
    // Append mode proves the path can be written without truncating a picture that already exists.
    FILE* f = std::fopen(opt.screenshot.c_str(), "ab");
    if (!f) {
      std::fprintf(stderr, "offroad: --screenshot %s: cannot write (%s)\n",
                   engine::Excerpt(opt.screenshot, 200).c_str(), std::strerror(errno));
      return 2;
    }
    std::fclose(f);
    // Removes the empty file the test made, so a run that fails later leaves nothing behind.
    if (!existed) fs::remove(opt.screenshot);
  }

  std::string assets = opt.assetsDir.empty() ? ProgramFolder(argv[0]) + "/assets" : opt.assetsDir;
  // build.json serves as the sign that this really is an asset folder.
  if (!fs::exists(fs::path(assets) / "build.json")) {
    std::fprintf(stderr, "offroad: no game assets in %s (use --assets DIR)\n", assets.c_str());
    return 2;
  }
  engine::Assets::SetRoot(assets);

  std::string data = opt.dataDir.empty() ? DefaultDataFolder() : opt.dataDir;
  std::error_code ec;
  fs::create_directories(data, ec);
  if (ec || !fs::is_directory(data)) {
    std::fprintf(stderr, "offroad: cannot use data folder %s\n", data.c_str());
    return 2;
  }
  {
    engine::startup::Phase phase("log and layers");
    engine::Log::OpenFile(data + "/offroad.log");
    // A failed layer load is only logged and the run goes on, so the log has to be open first.
    if (!engine::Layers::Load(error)) engine::Log::Line(error);
  }

  // Headless, offscreen and scripted runs use the fixed frame time so they repeat exactly.
  bool fixed = opt.headless || opt.offscreen || !opt.script.empty();
  engine::EngineOptions eo;
  eo.fixedFrameTime = fixed ? 1.0f / 60.0f : 0.0f;
  // Declared outside the engine's block so the exit code outlives the engine.
  int status = 0;
  {
    engine::Engine engine(eo);
    {
      engine::startup::Phase phase("saves and type registration");
      // The saved settings must be open before AddSystems, which reads the full screen preference
      // to choose the window mode.
      engine.OpenPrefs(data + "/prefs.db");
      RegisterAllTypes();
    }
    if (!engine.LoadBuildList(error)) {
      std::fprintf(stderr, "offroad: %s\n", error.c_str());
      return 1;
    }
    // The option parser accepts any index from 0 to 1000; the real count is known only once the
    // build list is loaded.
    if (size_t(opt.scene) >= engine.buildScenes().size()) {
      std::fprintf(stderr, "offroad: --scene %d: there are %zu scenes\n", opt.scene, engine.buildScenes().size());
      return 2;
    }
    // The first scene's files, meshes, textures and sounds are made while the window and the
    // renderer come up.
    engine.PrefetchScene(opt.scene);
    if (!AddSystems(engine, opt, error)) {
      std::fprintf(stderr, "offroad: %s\n", error.c_str());
      return 1;
    }
    bool loaded;
    {
      engine::startup::Phase phase("first scene");
      loaded = engine.LoadSceneNow(opt.scene, &error);
    }
    if (!loaded) {
      std::fprintf(stderr, "offroad: %s\n", error.c_str());
      return 1;
    }
    // The splash moves on to the menu: its files and assets are made while the splash shows.
    if (opt.scene == scenes::kSplash) engine.PrefetchScene(scenes::kMenu);
    SaveNotice::Create();

    long long frameLimit = opt.frames;
    // Seconds become frames at 60 a second, rounded up: 0.51 s is 30.6, so 31 frames. The tiny
    // subtraction stops a product just above a whole number from costing an extra frame. When both
    // limits are given the smaller wins: 100 frames and 2 seconds (120) stop at 100.
    if (opt.seconds > 0) {
      // kMaxSeconds keeps this inside a long long.
      long long bySeconds = (long long)std::ceil(opt.seconds * 60.0 - 1e-9);
      frameLimit = frameLimit > 0 ? std::min(frameLimit, bySeconds) : bySeconds;
    }

    if (!opt.script.empty()) {
      engine::AutomationRunner runner(engine);
      // The limit and both handlers are set before Load and Run, so they are in place when the
      // first command executes.
      runner.SetFrameLimit(frameLimit);
      runner.SetAutopilotHandler(SetAutopilot);
      // Script pointer positions are canvas pixels; the canvas knows how they scale to the window.
      runner.SetPointerSpace([] {
        engine::AutomationRunner::PointerSpace s;
        s.windowPixels = engine::Canvas::screenSize();
        // Looked up at each call, since the canvas changes with the scene; without one the default
        // scale stays.
        if (auto* c = engine::FindObjectOfType<engine::Canvas>()) s.scale = c->scaleFactor();
        return s;
      });
      if (opt.script == "-") {
        loaded = runner.Load(std::cin, error);
      } else {
        // The earlier check proved only that a regular file exists, not that it can be read.
        std::ifstream in(opt.script);
        if (!in) {
          std::fprintf(stderr, "offroad: cannot read script %s\n", opt.script.c_str());
          return 2;
        }
        loaded = runner.Load(in, error);
      }
      if (!loaded) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
      }
      status = runner.Run();
    } else if (fixed) {
      // Without a limit a headless run would never end; ten seconds is a sane default.
      long long frames = frameLimit > 0 ? frameLimit : 600;
      // At the fixed 1/60 s step, 600 frames make ten seconds. A quit request still ends the loop
      // early.
      for (long long f = 0; f < frames && !engine.quitRequested(); ++f) engine.RunFrame();
    } else {
      using clock = std::chrono::steady_clock;
      // A steady clock never runs backwards, so changing the system time cannot upset frame times.
      auto last = clock::now();
      long long f = 0;
      double played = 0;
      while (!engine.quitRequested()) {
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // Two clock readings can be equal; the frame still gets a small positive step.
        if (dt <= 0) dt = 1e-4f;
        // Caps the step after a stall: a 3 s hang advances the game by one 0.25 s frame instead of
        // a huge jump.
        engine.RunFrame(std::min(dt, 0.25f));
        played += engine::Time::deltaTime();
        ++f;
        // Tests the two options directly, because frameLimit assumes 60 frames a second and real
        // frames vary in length.
        if ((opt.frames > 0 && f >= opt.frames) || (opt.seconds > 0 && played >= opt.seconds)) break;
        // Leave the processor alone when frames come faster than the display can show.
        auto spent = clock::now() - now;
        // Stretches each short frame to at least 4 ms, which holds the loop to about 250 frames a
        // second.
        if (spent < std::chrono::milliseconds(4)) std::this_thread::sleep_for(std::chrono::milliseconds(4) - spent);
      }
    }

    if (!opt.screenshot.empty()) {
      std::error_code sec;
      if (engine.RequestScreenshot(opt.screenshot, error)) {
        // The request is made first and this extra frame then produces the picture, so the file
        // can be checked only afterwards.
        engine.RunFrame();
        if (!fs::is_regular_file(opt.screenshot, sec) || fs::file_size(opt.screenshot, sec) == 0) {
          std::fprintf(stderr, "offroad: --screenshot: %s was not written\n",
                       engine::Excerpt(opt.screenshot, 200).c_str());
          // A failure code from the script is kept; a picture problem replaces only a success.
          if (status == 0) status = 2;
        }
      } else {
        std::fprintf(stderr, "offroad: --screenshot: %s\n", error.c_str());
        if (status == 0) status = 2;
      }
    }
  }
  // The engine is gone by this point, so messages logged during its shutdown still find the file
  // open.
  engine::Log::CloseFile();
  return status;
}
