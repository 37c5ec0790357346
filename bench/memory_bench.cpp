// Start-up and memory as a player meets them. Three tables:
//  1. start-up in this process: engine and systems to the first menu frame, then the menu to the
//     first frame of a drivable level (the scene load the Play button starts, to the spawned car);
//  2. peak resident memory after a Distruct level of S game seconds driven by the autopilot;
//  3. resident memory each game minute of a run with an explosion every second (no growth wanted).
// Usage: memory_bench [--headless] [--render-explosions] [--quality N] [--level-seconds S] [--minutes M]
//                     [--size WxH] [--sample-seconds S] [--assets DIR]
// Tables 1 and 2 render offscreen at 1280x720 at quality 3 (Medium) unless --headless; table 3 runs
// headless (the game's own objects and memory) unless --render-explosions, which takes hours
// on the software renderer at 1280x720 (--size picks a smaller window: the same objects, GL
// resources and code paths, fewer pixels). Table 3 prints a row every --sample-seconds game
// seconds (60 unless told).
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/display/display.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "game/cameras/zoom_camera.h"
#include "game/core/level_info.h"
#include "game/gameplay/game_manager.h"
#include "game/register.h"
#include "game/vehicle/route_driver.h"
#include "vantor/vantor.h"

using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// Resident memory now, from the kernel's accounting of this process.
long CurrentRssKb() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void RegisterAll() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterAllTypes();
}

// As the program starts: the build list first, then `prefetch` (the first scene, -1 for none) is
// prepared on a worker while the display, physics and audio come up.
int gWidth = 1280, gHeight = 720;

bool MakeEngine(engine::Engine& eng, bool headless, std::string& err, int prefetch = -1) {
  if (!eng.LoadBuildList(err)) return false;
  if (prefetch >= 0) eng.PrefetchScene(prefetch);
  engine::DisplayOptions d;
  d.mode = headless ? engine::DisplayMode::Headless : engine::DisplayMode::Offscreen;
  d.width = gWidth;
  d.height = gHeight;
  if (!engine::AddDisplaySystems(eng, d, err)) return false;
  eng.AddSystem<engine::PhysicsWorld>();
  engine::AddAudioSystem(eng, true);
  return true;
}

void SetUpDistruct(int env) {
  LevelInfo::Reset();
  LevelInfo::currentlevel = 14;
  LevelInfo::envType = env;
  LevelInfo::levelType = int(GameManager::MissionType::Distruct);
  LevelInfo::levelTime = 100000;  // the clock never ends the measurement
  LevelInfo::distriction = 8;
}

// Loads the gameplay scene the way the menu does (at the end of a frame) and runs frames until
// the car is there; the frame count is capped so that a broken level cannot hang the bench.
bool EnterLevel(engine::Engine& eng, std::string& err) {
  eng.LoadScene(2);
  for (int i = 0; i < 600; ++i) {
    eng.RunFrame();
    GameManager* gm = GameManager::Instance();
    if (gm && gm->playerObj) {
      if (auto* d = gm->playerObj->GetComponent<RouteDriver>()) d->engaged = true;
      return true;
    }
  }
  err = "the level never spawned a vehicle";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool headless = false, renderExplosions = false;
  int quality = 3;
  float levelSeconds = 300, minutes = 15, sampleSeconds = 60;
  std::string assets = OFFROAD_ASSETS_DIR, command = argv[0];
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    command += " " + a;
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "memory_bench: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      command += std::string(" ") + argv[i + 1];
      return argv[++i];
    };
    if (a == "--headless") headless = true;
    else if (a == "--render-explosions") renderExplosions = true;
    else if (a == "--quality") quality = std::atoi(next().c_str());
    else if (a == "--level-seconds") levelSeconds = std::max(0.0f, float(std::atof(next().c_str())));
    else if (a == "--minutes") minutes = std::max(0.0f, float(std::atof(next().c_str())));
    else if (a == "--assets") assets = next();
    else if (a == "--sample-seconds") sampleSeconds = std::max(1.0f, float(std::atof(next().c_str())));
    else if (a == "--size") {
      std::string v = next();
      if (std::sscanf(v.c_str(), "%dx%d", &gWidth, &gHeight) != 2 || gWidth < 16 || gHeight < 16) {
        std::fprintf(stderr, "memory_bench: bad --size %s\n", v.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "memory_bench: unknown flag %s\n", a.c_str());
      return 2;
    }
  }
  auto programStart = Clock::now();
  engine::Assets::SetRoot(assets);
  engine::Log::SetQuiet(true);
  std::string err;
  engine::Layers::Load(err);
  RegisterAll();
  const std::string window = "offscreen " + std::to_string(gWidth) + "x" + std::to_string(gHeight);
  const char* mode = headless ? "headless" : window.c_str();
  std::printf("# %s\n", command.c_str());

  // 1. Start-up.
  {
    engine::Engine eng;
    if (!MakeEngine(eng, headless, err, 1)) {
      std::fprintf(stderr, "memory_bench: %s\n", err.c_str());
      return 1;
    }
    engine::Quality::SetLevel(quality);
    if (!eng.LoadSceneNow(1, &err)) {
      std::fprintf(stderr, "memory_bench: %s\n", err.c_str());
      return 1;
    }
    eng.RunFrame();
    if (auto* rs = eng.system<engine::RenderSystem>()) rs->Finish();
    double toMenu = Ms(programStart);
    SetUpDistruct(1);
    auto t0 = Clock::now();
    if (!EnterLevel(eng, err)) {
      std::fprintf(stderr, "memory_bench: %s\n", err.c_str());
      return 1;
    }
    if (auto* rs = eng.system<engine::RenderSystem>()) rs->Finish();
    double toLevel = Ms(t0);
    std::printf("# start-up, %s, quality %d (the process's own start, before main, is not included)\n", mode, quality);
    std::printf("%-28s %10s\n", "step", "ms");
    std::printf("%-28s %10.1f\n", "main-to-first-menu-frame", toMenu);
    std::printf("%-28s %10.1f\n", "menu-to-drivable-level", toLevel);
    std::fflush(stdout);
  }

  // 2. Peak memory over a level.
  if (levelSeconds > 0) {
    engine::Engine eng;
    if (!MakeEngine(eng, headless, err)) return std::fprintf(stderr, "memory_bench: %s\n", err.c_str()), 1;
    engine::Quality::SetLevel(quality);
    SetUpDistruct(1);
    if (!EnterLevel(eng, err)) return std::fprintf(stderr, "memory_bench: %s\n", err.c_str()), 1;
    long startKb = CurrentRssKb();
    int frames = int(std::lround(levelSeconds * 60));
    auto t0 = Clock::now();
    // A stop asked for (Ctrl-C, a closed window) ends the run early and still prints what it has.
    for (int i = 0; i < frames && !eng.quitRequested(); ++i) eng.RunFrame();
    if (auto* rs = eng.system<engine::RenderSystem>()) rs->Finish();
    std::printf("# Distruct level on green hills, %.0f game s driven by the autopilot, %s, quality %d (%.1f wall s)\n",
                levelSeconds, mode, quality, Ms(t0) / 1000);
    std::printf("%-28s %10s\n", "memory", "MiB");
    std::printf("%-28s %10.1f\n", "resident-at-level-start", startKb / 1024.0);
    std::printf("%-28s %10.1f\n", "resident-at-level-end", CurrentRssKb() / 1024.0);
    std::printf("%-28s %10.1f\n", "peak-resident-of-process", PeakRssKb() / 1024.0);
    std::fflush(stdout);
  }

  // 3. An explosion every second.
  if (minutes > 0) {
    engine::Engine eng;
    const bool bare = headless || !renderExplosions;
    mode = bare ? "headless" : window.c_str();
    if (!MakeEngine(eng, bare, err)) return std::fprintf(stderr, "memory_bench: %s\n", err.c_str()), 1;
    engine::Quality::SetLevel(quality);
    SetUpDistruct(1);
    if (!EnterLevel(eng, err)) return std::fprintf(stderr, "memory_bench: %s\n", err.c_str()), 1;
    auto* zoom = eng.FindObjectOfType<ZoomCamera>(true);
    if (!zoom || !zoom->explosionTemplate)
      return std::fprintf(stderr, "memory_bench: the level has no explosion template\n"), 1;
    std::printf("# an explosion every game second 12 m ahead of the car, %.0f game minutes, %s, quality %d\n", minutes,
                mode, quality);
    std::printf("%-28s %10s %10s\n", "game-seconds", "RSS MiB", "objects");
    int total = int(std::lround(minutes * 60 * 60));
    const int sample = std::max(1, int(std::lround(sampleSeconds * 60)));
    long firstKb = 0, lastKb = 0, peakKb = 0;
    auto t0 = Clock::now();
    for (int f = 1; f <= total && !eng.quitRequested(); ++f) {
      if (f % 60 == 0) {
        GameManager* gm = GameManager::Instance();
        engine::Vec3 at{0};
        if (gm && gm->playerObj)
          at = gm->playerObj->transform().position() + gm->playerObj->transform().forward() * 12.0f;
        engine::Instantiate(*zoom->explosionTemplate, at, engine::Quat(1, 0, 0, 0));
      }
      eng.RunFrame();
      if (f % sample == 0) {
        long kb = CurrentRssKb();
        if (f <= 3600) firstKb = kb;  // the last sample of the first minute: the level has settled
        lastKb = kb, peakKb = std::max(peakKb, kb);
        std::printf("%-28d %10.1f %10zu\n", f / 60, kb / 1024.0, eng.liveObjectCount());
        std::fflush(stdout);
      }
    }
    if (eng.quitRequested()) std::printf("# stopped early, before the run's end\n");
    std::printf("%-28s %10.1f\n", "peak-sampled-RSS-MiB", peakKb / 1024.0);
    std::printf("%-28s %10.1f\n", "growth-after-minute-1-MiB", (lastKb - firstKb) / 1024.0);
    std::printf("# %.1f wall s\n", Ms(t0) / 1000);
  }
  return 0;
}
