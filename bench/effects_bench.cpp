// Explosion effects: the noise volume's build time on one core, and rendered frames per second
// at 1280x720 with 0, 1, 5 and 20 explosions (fireball, shockwave, scorch mark) on screen at the
// game's low, medium and high quality levels (2, 3, 6). Usage:
//   bench_effects [--frames N] [--size WxH] [--assets DIR] [--screenshot FILE] [--parts fds] [--steps N] [--unlit]
//                 [--levels 2,3,6]
// --screenshot writes one picture per quality level (FILE_q2.png, ...) with five explosions.
// --parts picks what each explosion shows: f fireball, d scorch mark, s shockwave; --steps sets the fireballs' maxNumSteps,
// --unlit turns their sun lighting off, --levels picks the quality levels measured.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    for (SceneObject* o : explosions) eng.DestroyImmediate(o);
    explosions.clear();
    for (int i = 0; i < n; ++i) {
      // Rows of five across the view, further rows behind.
      float x = (float(i % 5) - 2) * 7.0f, z = float(i / 5) * 8.0f;
      SceneObject* o = eng.CreateObject("Explosion");
      o->transform().SetPosition({x, 0, z});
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

}  // namespace

int main(int argc, char** argv) {
  DisplayOptions display;
  display.mode = DisplayMode::Offscreen;
  int frames = 200;  // ten blocks each way: enough to ride out the software renderer's jitter
  std::string assets = OFFROAD_ASSETS_DIR, shot, parts = "fds", command = argv[0];
  int steps = 50;
  bool lighting = true;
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
  std::printf(
      "# %dx%d offscreen, ground + sun + N explosions; per row %d frames with them and %d without, in\n"
      "# alternating blocks of %d; ratio = the row's frame rate / the frame rate without them\n",
      render->outputWidth(), render->outputHeight(), frames, frames, std::min(frames, 20));
  std::printf("%-8s %-12s %6s %8s %10s %14s\n", "quality", "name", "N", "fps", "ms/frame", "fps / fps(N=0)");
  // The view with and without the explosions is measured in alternating blocks, so that a
  // machine busy with something else slows both alike; each figure is the median block.
  const int block = std::max(1, std::min(frames, 20)), blocks = std::max(1, frames / block);
  auto blockMs = [&]() {
    eng.RunFrame();  // uploads, shader variants, the first frame of newly shown objects
    render->Finish();
    auto t0 = Clock::now();
    for (int i = 0; i < block; ++i) {
      eng.RunFrame();
      render->Finish();
    }
    return 1000.0 * std::chrono::duration<double>(Clock::now() - t0).count() / block;
  };
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  for (int level : levels) {
    Quality::SetLevel(level);
    bool baseShown = false;
    for (int n : {1, 5, 20}) {
      view.SetExplosions(n);
      for (int i = 0; i < 5; ++i) eng.RunFrame();
      std::vector<double> without, with;
      for (int k = 0; k < blocks; ++k) {
        view.Show(false);
        without.push_back(blockMs());
        view.Show(true);
        with.push_back(blockMs());
      }
      double base = median(without), ms = median(with);
      if (!baseShown) {
        std::printf("%-8d %-12s %6d %8.1f %10.2f %14.2f\n", level, Quality::current().name.c_str(), 0, 1000.0 / base,
                    base, 1.0);
        baseShown = true;
      }
      std::printf("%-8d %-12s %6d %8.1f %10.2f %14.2f\n", level, Quality::current().name.c_str(), n, 1000.0 / ms, ms,
                  base / ms);
      std::fflush(stdout);
    }
  }
  if (!shot.empty()) {
    // One picture per quality level: FILE.png becomes FILE_q2.png, FILE_q3.png, FILE_q6.png.
    std::string stem = shot.size() > 4 && shot.substr(shot.size() - 4) == ".png" ? shot.substr(0, shot.size() - 4)
                                                                                 : shot;
    view.SetExplosions(5);
    for (int level : levels) {
      Quality::SetLevel(level);
      for (int i = 0; i < 3; ++i) eng.RunFrame();
      std::string file = stem + "_q" + std::to_string(level) + ".png";
      if (!render->RequestScreenshot(file, error)) std::fprintf(stderr, "bench_effects: %s\n", error.c_str());
      eng.RunFrame();
    }
  }
  return 0;
}
