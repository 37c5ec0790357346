// Explosion effects: the noise volume's build time on one core, and rendered frames per second
// at 1280x720 with 0, 1, 5 and 20 explosions (fireball, shockwave, scorch mark) on screen at the
// game's low, medium and high quality levels (2, 3, 6). Usage:
//   bench_effects [--frames N] [--size WxH] [--assets DIR] [--screenshot FILE] [--parts fds] [--steps N] [--unlit]
//                 [--levels 2,3,6] [--profile-frames N] [--steps-per-texel X] [--min-steps N] [--full-size-below PX] [--probe-from TEXELS]
// --screenshot writes pictures per quality level: one explosion near, five and twenty
// (FILE_q3_near.png, FILE_q3_5.png, FILE_q3_20.png, ...).
// After the frame rates: the time of each render pass with none and with 20 explosions, and the
// cost of one fireball alone at growing distances, against the pixels it covers.
// --parts picks what each explosion shows: f fireball, d scorch mark, s shockwave; --steps sets the fireballs' maxNumSteps,
// --unlit turns their sun lighting off, --levels picks the quality levels measured, --profile-frames only
// draws N frames of the 20 explosions at the first level (for a profiler; with --screenshot, a picture
// of the last); the last four move the
// fireballs' march budget (how their steps, pass and sun probe follow their size on screen).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/display/display.h"
#include "engine/render/camera.h"
#include "engine/render/primitives.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "game/effects/explosion_shockwave.h"
#include "game/effects/fulmina_decal.h"
#include "game/effects/fulmina_explosion.h"
#include "game/effects/helpers.h"
#include "game/effects/noise_utility.h"
#include "game/effects/register_effects.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

double NoiseBuildMs(int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    Fulmina::FulminaExplosion::NoiseVolume.reset();
    auto t0 = Clock::now();
    Fulmina::FulminaExplosion::GenerateNoiseTexture();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// The noise alone, at the volume's 32768 sample points.
double SimplexMs(int runs) {
  std::vector<double> ms;
  volatile float sink = 0;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    float sum = 0;
    for (int k = 0; k < 32768; ++k) {
      float a = float(k & 31) * 0.19634955f, b = float((k >> 5) & 31) * 0.19634955f, c = float(k >> 10) * 0.19634955f;
      sum += Fulmina::NoiseUtility::Simplex6D(std::cos(c), std::sin(c), std::cos(b), std::sin(b), std::cos(a),
                                              std::sin(a), 0);
    }
    sink = sink + sum;
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// A ground, a sun, a camera; explosions in a row across the view, each with its three parts.
struct View {
  Engine& eng;
  std::vector<SceneObject*> explosions;
  std::string parts = "fds";  // fireball, decal, shockwave
  int steps = 50;
  bool lighting = true;

  void Build() {
    SceneObject* cam = eng.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    auto* c = cam->AddComponent<Camera>();
    c->clearFlags = ClearFlags::Sky;
    cam->transform().SetPosition({0, 9, -32});
    cam->transform().SetRotation(Fulmina::LookRotation(Vec3(0, 2, 0) - Vec3(0, 9, -32)));
    SceneObject* sun = eng.CreateObject("Sun");
    sun->transform().SetRotation(EulerDegrees({50, 30, 0}));
    sun->AddComponent<Light>();
    SceneObject* ground = eng.CreateObject("Ground");
    auto* g = ground->AddComponent<MeshRenderer>();
    g->mesh = MakePlane(200, 100);
    g->materials = {Assets::Load<Material>("material:lit")};
    g->color = Color(0.45f, 0.5f, 0.3f, 1);
  }
  void Show(bool on) {
    for (SceneObject* o : explosions) o->SetActive(on);
  }
  void SetExplosions(int n) {
    std::vector<Vec3> at;
    // Rows of five across the view, further rows behind.
    for (int i = 0; i < n; ++i) at.push_back({(float(i % 5) - 2) * 7.0f, 0, float(i / 5) * 8.0f});
    SetExplosionsAt(at);
  }
  void SetExplosionsAt(const std::vector<Vec3>& at) {
    for (SceneObject* o : explosions) eng.DestroyImmediate(o);
    explosions.clear();
    for (Vec3 p : at) {
      SceneObject* o = eng.CreateObject("Explosion");
      o->transform().SetPosition(p);
      explosions.push_back(o);
      if (parts.find('f') != std::string::npos) {
        SceneObject* ball = eng.CreateObject("Fireball", &o->transform());
        ball->transform().SetLocalPosition({0, 2.5f, 0});
        ball->transform().SetLocalScale(Vec3(3));
        auto* f = ball->AddComponent<Fulmina::FulminaExplosion>();
        Fulmina::Gradient grad;
        grad.SetKeys(
            {{0, Color(0.15f, 0.12f, 0.1f, 1)}, {0.5f, Color(0.95f, 0.35f, 0.05f, 1)}, {1, Color(1, 0.95f, 0.7f, 1)}});
        f->SetColourGradient(grad);
        f->useLighting = lighting;
        f->displacementWS = 1.2f;
        f->maxNumSteps = steps;
      }
      if (parts.find('d') != std::string::npos) {
        SceneObject* scorch = eng.CreateObject("Scorch", &o->transform());
        scorch->transform().SetLocalScale(Vec3(3.5f));
        scorch->AddComponent<Fulmina::FulminaDecal>();
      }
      if (parts.find('s') != std::string::npos) {
        auto* s = o->AddComponent<Fulmina::ExplosionShockwave>();
        s->duration = 1e6f;  // stays on screen for the whole measurement
        s->initialRadius = 4;
        s->StartShockwave();
      }
    }
  }
};

[[gnu::noinline]] void ProfiledFrames(Engine& eng, RenderSystem& render, int frames) {
  for (int i = 0; i < frames; ++i) {
    eng.RunFrame();
    render.Finish();
  }
}

}  // namespace

int main(int argc, char** argv) {
  DisplayOptions display;
  display.mode = DisplayMode::Offscreen;
  int frames = 200;  // ten blocks each way: enough to ride out the software renderer's jitter
  std::string assets = OFFROAD_ASSETS_DIR, shot, parts = "fds", command = argv[0];
  int steps = 50;
  bool lighting = true;
  int profileFrames = 0;
  std::vector<int> levels = {2, 3, 6};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    command += " " + a;
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "bench_effects: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      command += std::string(" ") + argv[i + 1];
      return argv[++i];
    };
    if (a == "--frames") frames = std::max(1, std::atoi(next().c_str()));
    else if (a == "--assets") assets = next();
    else if (a == "--screenshot") shot = next();
    else if (a == "--parts") parts = next();
    else if (a == "--steps") steps = std::atoi(next().c_str());
    else if (a == "--unlit") lighting = false;
    else if (a == "--profile-frames") profileFrames = std::max(0, std::atoi(next().c_str()));
    else if (a == "--steps-per-texel")
      Fulmina::FulminaExplosion::budget.stepsPerTexel = float(std::atof(next().c_str()));
    else if (a == "--min-steps") Fulmina::FulminaExplosion::budget.minSteps = std::atoi(next().c_str());
    else if (a == "--full-size-below")
      Fulmina::FulminaExplosion::budget.fullSizeBelowPx = float(std::atof(next().c_str()));
    else if (a == "--probe-from") Fulmina::FulminaExplosion::budget.probeFromTexels = float(std::atof(next().c_str()));
    else if (a == "--levels") {
      levels.clear();
      std::string v = next();
      for (size_t at = 0; at < v.size();) {
        size_t end = v.find(',', at);
        if (end == std::string::npos) end = v.size();
        int level = std::atoi(v.substr(at, end - at).c_str());
        if (level < 0 || level >= int(Quality::levels().size())) {
          std::fprintf(stderr, "bench_effects: no quality level %s\n", v.substr(at, end - at).c_str());
          return 2;
        }
        levels.push_back(level);
        at = end + 1;
      }
    } else if (a == "--size") {
      std::string v = next();
      if (std::sscanf(v.c_str(), "%dx%d", &display.width, &display.height) != 2) {
        std::fprintf(stderr, "bench_effects: bad --size %s\n", v.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "bench_effects: unknown flag %s\n", a.c_str());
      return 2;
    }
  }
  Assets::SetRoot(assets);
  Log::SetQuiet(true);
  std::printf("# %s\n", command.c_str());
  std::printf("noise volume build (32^3, one thread, median of 21): %.2f ms (target < 10 ms)\n", NoiseBuildMs(21));
  std::printf("of which Simplex6D x 32768 (median of 21): %.2f ms\n\n", SimplexMs(21));

  Engine eng;
  RegisterRenderTypes();
  RegisterEffectsTypes();
  std::string error;
  if (!AddDisplaySystems(eng, display, error)) {
    std::fprintf(stderr, "bench_effects: %s\n", error.c_str());
    return 1;
  }
  auto* render = eng.system<RenderSystem>();
  View view{eng, {}, parts, steps, lighting};
  view.Build();
  if (profileFrames > 0) {
    // For a profiler (e.g. callgrind with LP_NUM_THREADS=0): only the 20 explosions at the first
    // level, no timing; with --parts "" the same frames without them.
    // The first frames compile shader variants and upload meshes; a profiler that collects only
    // inside ProfiledFrames (callgrind --toggle-collect=*ProfiledFrames*) sees the steady frames.
    Quality::SetLevel(levels.front());
    view.SetExplosions(20);
    for (int i = 0; i < 3; ++i) eng.RunFrame(), render->Finish();
    ProfiledFrames(eng, *render, profileFrames);
    if (!shot.empty()) {
      if (!render->RequestScreenshot(shot, error)) std::fprintf(stderr, "bench_effects: %s\n", error.c_str());
      eng.RunFrame();
    }
    const RenderStats& st = render->stats();
    std::printf("last frame: %d draw calls, %d depth copies, %d colour copies, %d reduced passes\n", st.drawCalls,
                st.depthCopies, st.grabCopies, st.reducedPasses);
    return 0;
  }
  std::printf(
      "# %dx%d offscreen, ground + sun + N explosions; per row %d frames with them and %d without, in\n"
      "# alternating blocks of %d; ratio = the row's frame rate / the frame rate without them; cpu-ms is\n"
      "# the processor time of all the process's threads per frame (the software renderer shades on them),\n"
      "# steadier than wall time on a busy machine, and cpu-ratio its ratio\n",
      render->outputWidth(), render->outputHeight(), frames, frames, std::min(frames, 20));
  std::printf("%-8s %-12s %6s %8s %10s %10s %8s %10s\n", "quality", "name", "N", "frames/s", "ms/frame", "cpu-ms",
              "ratio", "cpu-ratio");
  // Rows start with words (q3, N=20, 40m) so that bench/compare.py can tell them apart.
  // The view with and without the explosions is measured in alternating blocks, so that a
  // machine busy with something else slows both alike; each figure is the median block.
  const int block = std::max(1, std::min(frames, 20)), blocks = std::max(1, frames / block);
  struct BlockTime {
    double wall = 0, cpu = 0;  // ms per frame
  };
  auto cpuNow = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
  };
  auto blockTime = [&]() {
    eng.RunFrame();  // uploads, shader variants, the first frame of newly shown objects
    render->Finish();
    auto t0 = Clock::now();
    double c0 = cpuNow();
    for (int i = 0; i < block; ++i) {
      eng.RunFrame();
      render->Finish();
    }
    return BlockTime{1000.0 * std::chrono::duration<double>(Clock::now() - t0).count() / block,
                     (cpuNow() - c0) / block};
  };
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  // Blocks without and with the explosions, alternating: the median wall and processor time of each.
  struct Paired {
    BlockTime without, with;
  };
  auto paired = [&] {
    std::vector<double> without, with, cpuWithout, cpuWith;
    for (int k = 0; k < blocks; ++k) {
      view.Show(false);
      BlockTime a = blockTime();
      view.Show(true);
      BlockTime b = blockTime();
      without.push_back(a.wall), cpuWithout.push_back(a.cpu);
      with.push_back(b.wall), cpuWith.push_back(b.cpu);
    }
    Paired p;
    p.without.wall = median(without), p.without.cpu = median(cpuWithout);
    p.with.wall = median(with), p.with.cpu = median(cpuWith);
    return p;
  };
  for (int level : levels) {
    Quality::SetLevel(level);
    bool baseShown = false;
    for (int n : {1, 5, 20}) {
      view.SetExplosions(n);
      for (int i = 0; i < 5; ++i) eng.RunFrame();
      const Paired t = paired();
      double base = t.without.wall, ms = t.with.wall, cpuBase = t.without.cpu, cpu = t.with.cpu;
      const char* name = Quality::current().name.c_str();
      if (!baseShown) {
        std::printf("q%-7d %-12s N=%-4d %8.1f %10.2f %10.2f %8.2f %10.2f\n", level, name, 0, 1000.0 / base, base,
                    cpuBase, 1.0, 1.0);
        baseShown = true;
      }
      std::printf("q%-7d %-12s N=%-4d %8.1f %10.2f %10.2f %8.2f %10.2f\n", level, name, n, 1000.0 / ms, ms, cpu,
                  base / ms, cpuBase / cpu);
      std::fflush(stdout);
    }
  }
  // Where the frame goes: pass timing waits for the renderer between passes, so it runs in
  // frames of its own after the figures above.
  std::printf("\n# ms per pass and frame (median of %d frames; the renderer is waited for between passes)\n", block);
  std::printf("%-8s %6s", "quality", "N");
  for (int p = 0; p < int(RenderPass::Count); ++p) std::printf(" %11s", RenderPassName(RenderPass(p)));
  std::printf("\n");
  for (int level : levels) {
    Quality::SetLevel(level);
    view.SetExplosions(20);
    for (bool on : {false, true}) {
      view.Show(on);
      for (int i = 0; i < 3; ++i) eng.RunFrame();
      render->SetPassTiming(true);
      std::vector<double> split[int(RenderPass::Count)];
      for (int i = 0; i < block; ++i) {
        eng.RunFrame();
        for (int p = 0; p < int(RenderPass::Count); ++p) split[p].push_back(render->stats().passMs[p]);
      }
      render->SetPassTiming(false);
      std::printf("q%-7d N=%-4d", level, on ? 20 : 0);
      for (auto& v : split) std::printf(" %11.2f", median(v));
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  // A fireball's cost should follow the pixels it covers: one ball alone, further and further.
  std::printf("\n# one fireball (no decal or shockwave) ahead at growing distances: the processor time it adds\n");
  std::printf("%-8s %10s %12s %10s %12s %12s\n", "quality", "distance", "diameter-px", "extra-ms", "extra-cpu-ms",
              "cpu-us/1kpx");
  {
    std::string savedParts = view.parts;
    view.parts = "f";
    const Camera* cam = nullptr;
    for (Camera* c : eng.FindObjectsOfType<Camera>()) cam = c;
    const float tanHalf = std::tan(0.5f * cam->fieldOfView * 3.14159265f / 180.0f);
    for (int level : levels) {
      Quality::SetLevel(level);
      for (float distance : {10.0f, 20.0f, 40.0f, 80.0f}) {
        // Level with the eye, clear of the ground; the ball's centre sits 2.5 m above the
        // explosion's origin.
        Vec3 eye = cam->transform().position(), fwd = cam->transform().forward();
        fwd = glm::normalize(Vec3(fwd.x, 0, fwd.z));
        view.SetExplosionsAt({eye + fwd * distance - Vec3(0, 2.5f, 0)});
        for (int i = 0; i < 5; ++i) eng.RunFrame();
        const Paired t = paired();
        double extra = t.with.wall - t.without.wall, extraCpu = t.with.cpu - t.without.cpu;
        double diameter = 3.0 / (distance * tanHalf) * render->outputHeight();
        double pixels = 3.14159265 * 0.25 * diameter * diameter;
        std::printf("q%-7d %9.0fm %12.0f %10.2f %12.2f %12.1f\n", level, distance, diameter, extra, extraCpu,
                    1000.0 * extraCpu / (pixels / 1000.0));
        std::fflush(stdout);
      }
    }
    view.parts = savedParts;
  }
  if (!shot.empty()) {
    // Per quality level FILE.png becomes FILE_q3_near.png (one explosion 20 m ahead), FILE_q3_5.png
    // and FILE_q3_20.png (the rows measured above).
    std::string stem = shot.size() > 4 && shot.substr(shot.size() - 4) == ".png" ? shot.substr(0, shot.size() - 4)
                                                                                 : shot;
    struct Layout {
      const char* name;
      std::vector<Vec3> at;
    };
    std::vector<Layout> layouts = {{"near", {{0, 0, -20}}}, {"5", {}}, {"20", {}}};
    for (int i = 0; i < 20; ++i) {
      Vec3 p((float(i % 5) - 2) * 7.0f, 0, float(i / 5) * 8.0f);
      if (i < 5) layouts[1].at.push_back(p);
      layouts[2].at.push_back(p);
    }
    for (const Layout& layout : layouts) {
      view.SetExplosionsAt(layout.at);
      for (int level : levels) {
        Quality::SetLevel(level);
        for (int i = 0; i < 3; ++i) eng.RunFrame();
        std::string file = stem + "_q" + std::to_string(level) + "_" + layout.name + ".png";
        if (!render->RequestScreenshot(file, error)) std::fprintf(stderr, "bench_effects: %s\n", error.c_str());
        eng.RunFrame();
      }
    }
  }
  return 0;
}
