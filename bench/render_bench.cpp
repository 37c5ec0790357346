// Frames per second of the render demo scene per quality level, on whatever GL this machine has
// (Mesa's software renderer here). Usage:
//   render_bench [--window] [--size WxH] [--frames N] [--level N] [--assets DIR] [--screenshot FILE]
// --window opens a real window (run under an X server); the default is offscreen. --level runs one
// quality level only. "cpu ms" is the processor time of all the renderer's threads per frame: on a
// shared machine it moves less with the load than the wall-clock figures. Below each level's row,
// the same frames again with the GPU waited for between passes: wall ms per pass, then the
// processor ms per pass.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/display/display.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"

int main(int argc, char** argv) {
  engine::DisplayOptions display;
  display.mode = engine::DisplayMode::Offscreen;
  int frames = 120, only = -1;
  std::string assets = OFFROAD_ASSETS_DIR, shot;
  std::string command = argv[0];
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    command += " " + a;
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "render_bench: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      command += std::string(" ") + argv[i + 1];
      return argv[++i];
    };
    if (a == "--window") display.mode = engine::DisplayMode::Window;
    else if (a == "--frames") frames = std::max(1, std::atoi(next().c_str()));
    else if (a == "--level") only = std::atoi(next().c_str());
    else if (a == "--assets") assets = next();
    else if (a == "--screenshot") shot = next();
    else if (a == "--size") {
      std::string v = next();
      if (std::sscanf(v.c_str(), "%dx%d", &display.width, &display.height) != 2) {
        std::fprintf(stderr, "render_bench: bad --size %s\n", v.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "render_bench: unknown flag %s\n", a.c_str());
      return 2;
    }
  }
  engine::Assets::SetRoot(assets);
  engine::Log::SetQuiet(true);
  engine::Engine eng;
  std::string error;
  if (!engine::AddDisplaySystems(eng, display, error)) {
    std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    return 1;
  }
  auto* render = eng.system<engine::RenderSystem>();
  std::printf("# %s\n", command.c_str());
  std::printf("# demo scene, %dx%d, %s, %d frames per level\n", render->outputWidth(), render->outputHeight(),
              display.mode == engine::DisplayMode::Window ? "window" : "offscreen", frames);
  std::printf("%-7s %-12s %8s %10s %10s %10s %8s\n", "level", "name", "fps", "ms/frame", "cpu ms", "triangles",
              "draws");
  auto cpuSeconds = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
  };
  for (int level = 0; level < int(engine::Quality::levels().size()); ++level) {
    if (only >= 0 && level != only) continue;
    engine::Quality::SetLevel(level);
    if (!eng.LoadSceneFile("scenes/demo.json", 2, &error)) {
      std::fprintf(stderr, "render_bench: %s\n", error.c_str());
      return 1;
    }
    for (int i = 0; i < 20; ++i) eng.RunFrame();  // warm up: uploads, particles reach steady state
    render->Finish();
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpuSeconds();
    for (int i = 0; i < frames; ++i) {
      eng.RunFrame();
      render->Finish();
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = cpuSeconds() - c0;
    const auto& st = render->stats();
    std::printf("%-7d %-12s %8.1f %10.2f %10.2f %10zu %8d\n", level, engine::Quality::current().name.c_str(),
                frames / s, 1000.0 * s / frames, 1000.0 * cpu / frames, st.triangles, st.drawCalls);
    std::fflush(stdout);
    double wall[int(engine::RenderPass::Count)] = {}, proc[int(engine::RenderPass::Count)] = {};
    render->SetPassTiming(true);
    const int timed = std::max(1, frames / 2);
    for (int i = 0; i < timed; ++i) {
      eng.RunFrame();
      for (int p = 0; p < int(engine::RenderPass::Count); ++p) wall[p] += st.passMs[p], proc[p] += st.passCpuMs[p];
    }
    render->SetPassTiming(false);
    for (const auto* split : {wall, proc}) {
      std::printf("  %-9s", split == wall ? "wall ms" : "cpu ms");
      for (int p = 0; p < int(engine::RenderPass::Count); ++p)
        std::printf(" %s %.2f", engine::RenderPassName(engine::RenderPass(p)), split[p] / timed);
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  if (!shot.empty()) {
    if (!render->RequestScreenshot(shot, error)) std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    eng.RunFrame();
  }
  return 0;
}
