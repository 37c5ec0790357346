// The gameplay scene as a player meets it. Two tables:
//  1. headless: frame time (mean, 99th percentile) of a 300 s Distruct level on each landscape,
//     driven by the autopilot, with real physics and the null renderer;
//  2. offscreen: rendered frames per second at 1280x720 on each landscape at quality 2, 3 and 6,
//     then the same frames again with the GPU waited for between passes, split per pass (ms of
//     wall time, and below each row, named LANDSCAPE-cpu, the processor time of all threads, which
//     a shared machine's load moves less); the last column is the ground's share of the solid
//     scene's work (ground, other solid things, shadow map and sky), in per cent.
// Usage: world_bench [--seconds S] [--frames N] [--no-render] [--no-headless] [--window]
//                    [--landscape 0|1|2] [--level N] [--assets DIR]
// --window renders into a real window (run under an X server) and includes presenting it;
// --landscape and --level keep one row of the second table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/display/display.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "game/core/level_info.h"
#include "game/core/scenes.h"
#include "game/gameplay/game_manager.h"
#include "game/register.h"
#include "game/vehicle/route_driver.h"
#include "vantor/vantor.h"

namespace {

const char* kNames[] = {"snow", "green", "desert"};

bool MakeEngine(engine::Engine& eng, engine::DisplayMode mode, std::string& err) {
  engine::DisplayOptions d;
  d.mode = mode;
  d.width = 1280;
  d.height = 720;
  if (!engine::AddDisplaySystems(eng, d, err)) return false;
  eng.AddSystem<engine::PhysicsWorld>();
  engine::AddAudioSystem(eng, true);
  return eng.LoadBuildList(err);
}

bool StartDistruct(engine::Engine& eng, int env, std::string& err) {
  LevelInfo::Reset();
  LevelInfo::currentlevel = 14;
  LevelInfo::envType = env;
  LevelInfo::levelType = int(GameManager::MissionType::Distruct);
  LevelInfo::levelTime = 400;  // the level runs the whole measurement
  LevelInfo::distriction = 8;
  if (!eng.LoadSceneNow(scenes::kGameplay, &err)) return false;
  eng.RunFrame();
  GameManager* gm = GameManager::Instance();
  if (!gm || !gm->playerObj) return err = "no vehicle", false;
  if (auto* d = gm->playerObj->GetComponent<RouteDriver>()) d->engaged = true;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  float seconds = 300;
  int frames = 120;
  bool render = true, headless = true;
  int onlyEnv = -1, onlyLevel = -1;
  engine::DisplayMode renderMode = engine::DisplayMode::Offscreen;
  std::string assets = OFFROAD_ASSETS_DIR;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "world_bench: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--seconds") seconds = std::max(1.0f, float(std::atof(next().c_str())));
    else if (a == "--frames") frames = std::max(1, std::atoi(next().c_str()));
    else if (a == "--no-render") render = false;
    else if (a == "--no-headless") headless = false;
    else if (a == "--window") renderMode = engine::DisplayMode::Window;
    else if (a == "--landscape") onlyEnv = std::atoi(next().c_str());
    else if (a == "--level") onlyLevel = std::atoi(next().c_str());
    else if (a == "--assets") assets = next();
    else {
      std::fprintf(stderr, "world_bench: unknown flag %s\n", a.c_str());
      return 2;
    }
  }
  engine::Assets::SetRoot(assets);
  engine::Log::SetQuiet(true);
  std::string err;
  engine::Layers::Load(err);
  bool registered = false;
  auto registerAll = [&] {
    if (registered) return;
    registered = true;
    RegisterAllTypes();
  };

  if (headless) {
    std::printf("# headless Distruct level (8 boxes) driven by the autopilot, %.0f s of game time at 1/60 s\n",
                seconds);
    std::printf("%-8s %10s %10s %10s %10s %8s\n", "terrain", "mean ms", "p99 ms", "max ms", "game/wall", "boxes");
  }
  for (int env = 0; env < 3 && headless; ++env) {
    engine::Engine eng;
    registerAll();
    if (!MakeEngine(eng, engine::DisplayMode::Headless, err) || !StartDistruct(eng, env, err)) {
      std::fprintf(stderr, "world_bench: %s\n", err.c_str());
      return 1;
    }
    int n = int(seconds * 60);
    std::vector<double> ms;
    ms.reserve(size_t(n));
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      eng.RunFrame();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double mean = 0;
    for (double v : ms) mean += v;
    mean /= double(ms.size());
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double p99 = sorted[size_t(double(sorted.size() - 1) * 0.99)];
    int boxes = 0;
    if (GameManager* gm = GameManager::Instance())
      for (auto& b : gm->placedBoxes()) boxes += b ? 0 : 1;
    std::printf("%-8s %10.3f %10.3f %10.3f %10.1f %8d\n", kNames[env], mean, p99, sorted.back(), seconds / wall, boxes);
    std::fflush(stdout);
  }
  if (!render) return 0;

  std::printf("# %s 1280x720, chase camera on the level start, %d frames per row after 30 of warm-up\n",
              renderMode == engine::DisplayMode::Window ? "window" : "offscreen", frames);
  std::printf("%-8s %-6s %8s %10s %10s %10s %8s", "terrain", "level", "fps", "ms/frame", "triangles", "ground",
              "draws");
  for (int p = 0; p < int(engine::RenderPass::Count); ++p)
    std::printf(" %11s", engine::RenderPassName(engine::RenderPass(p)));
  std::printf(" %11s %11s\n", "rest", "ground%");
  // What the transparent pass drew, printed after the table: sprites per frame, the share of the
  // view their quads cover added up, and the pixels of an average sprite in the 3-D image.
  struct SpriteRow {
    int env, level;
    double sprites, views, pixels;
  };
  std::vector<SpriteRow> spriteRows;
  for (int env = 0; env < 3; ++env) {
    if (onlyEnv >= 0 && env != onlyEnv) continue;
    for (int level : {2, 3, 6}) {
      if (onlyLevel >= 0 && level != onlyLevel) continue;
      engine::Engine eng;
      registerAll();
      if (!MakeEngine(eng, renderMode, err)) {
        std::fprintf(stderr, "world_bench: %s\n", err.c_str());
        return 1;
      }
      engine::Quality::SetLevel(level);
      if (!StartDistruct(eng, env, err)) {
        std::fprintf(stderr, "world_bench: %s\n", err.c_str());
        return 1;
      }
      auto* rs = eng.system<engine::RenderSystem>();
      for (int i = 0; i < 30; ++i) eng.RunFrame();
      rs->Finish();
      auto t0 = std::chrono::steady_clock::now();
      SpriteRow sprites{env, level, 0, 0, 0};
      for (int i = 0; i < frames; ++i) {
        eng.RunFrame();
        rs->Finish();
        for (engine::ParticleSystem* p : eng.FindObjectsOfType<engine::ParticleSystem>())
          if (p->isVisible()) sprites.sprites += p->lastDrawnCount(), sprites.views += p->lastCoverage();
      }
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const auto& st = rs->stats();
      size_t ground = 0;
      for (engine::TerrainRenderer* t : eng.FindObjectsOfType<engine::TerrainRenderer>())
        if (t->isVisible()) ground += t->lastTriangleCount();
      std::printf("%-8s %-6d %8.1f %10.2f %10zu %10zu %8d", kNames[env], level, frames / s, 1000.0 * s / frames,
                  st.triangles, ground, st.drawCalls);
      // The split: waiting between passes costs a little, so it comes from frames of its own.
      double split[int(engine::RenderPass::Count)] = {}, cpuSplit[int(engine::RenderPass::Count)] = {};
      rs->SetPassTiming(true);
      int timed = std::max(1, frames / 2);
      auto t1 = std::chrono::steady_clock::now();
      for (int i = 0; i < timed; ++i) {
        eng.RunFrame();
        for (int p = 0; p < int(engine::RenderPass::Count); ++p)
          split[p] += st.passMs[p], cpuSplit[p] += st.passCpuMs[p];
      }
      // What the passes leave of the timed frames: simulation, culling, draw submission.
      double rest = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
      rs->SetPassTiming(false);
      for (double ms : split) std::printf(" %11.2f", ms / timed), rest -= ms;
      // The ground's share of the solid scene's work: ground / (ground + other solids + shadow + sky).
      auto groundShare = [](const double* pass) {
        double solid = pass[int(engine::RenderPass::Terrain)] + pass[int(engine::RenderPass::Opaque)] +
                       pass[int(engine::RenderPass::Shadow)] + pass[int(engine::RenderPass::Sky)];
        return solid > 0 ? 100.0 * pass[int(engine::RenderPass::Terrain)] / solid : 0.0;
      };
      std::printf(" %11.2f %11.1f\n", rest / timed, groundShare(split));
      // The same passes in processor time of all threads (the software renderer's workers too).
      // Named and laid out like the row above, so that bench/compare.py pairs its columns.
      std::printf("%-8s %-6d %8s %10s %10s %10s %8s", (std::string(kNames[env]) + "-cpu").c_str(), level, "-", "-", "-",
                  "-", "-");
      for (double ms : cpuSplit) std::printf(" %11.2f", ms / timed);
      std::printf(" %11s %11.1f\n", "-", groundShare(cpuSplit));
      std::fflush(stdout);
      double scenePixels = 1280.0 * 720.0 * engine::Quality::current().renderScale *
                           engine::Quality::current().renderScale;
      sprites.pixels = sprites.sprites > 0 ? sprites.views * scenePixels / sprites.sprites : 0;
      sprites.sprites /= frames, sprites.views /= frames;
      spriteRows.push_back(sprites);
    }
  }
  std::printf(
      "# particles per frame: sprites drawn, the view's area their quads cover (in views), pixels per sprite\n");
  std::printf("%-16s %-6s %10s %10s %10s\n", "terrain", "level", "sprites", "views", "px/sprite");
  for (const SpriteRow& r : spriteRows)
    std::printf("%-16s %-6d %10.1f %10.3f %10.0f\n", (std::string(kNames[r.env]) + "-particles").c_str(), r.level,
                r.sprites, r.views, r.pixels);
  return 0;
}
