// Start-up and memory as a player meets them. Three tables:
//  1. start-up in this process: engine and systems to the first menu frame, then the menu to the
//     first frame of a drivable level (the scene load the Play button starts, to the spawned car);
//  2. peak resident memory during a Distruct level of S game seconds driven by the autopilot
//     (sampled every half second), with the heap in use at its start and end;
//  3. a run with an explosion every second: each sample prints resident memory, the allocator's
//     bytes in use and the counts of what the engine and the renderer hold, and the run ends with
//     a verdict computed from them (no growth wanted).
// Usage: memory_bench [--headless] [--render-explosions] [--parked] [--quality N] [--level-seconds S]
//                     [--minutes M] [--size WxH] [--sample-seconds S] [--assets DIR]
//                     [--judge FILE]  (judges the rows of an earlier run again)
// Tables 1 and 2 render offscreen at 1280x720 at quality 3 (Medium) unless --headless; table 3 runs
// headless (the game's own objects and memory) unless --render-explosions, which takes hours
// on the software renderer at 1280x720 (--size picks a smaller window: the same objects, GL
// resources and code paths, fewer pixels). Table 3 prints a row every --sample-seconds game
// seconds (60 unless told); --parked leaves the car where it spawned, so the view stays put and
// only the explosions change what is drawn.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/display/display.h"
#include "engine/render/render_settings.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "game/cameras/zoom_camera.h"
#include "game/core/level_info.h"
#include "game/gameplay/game_manager.h"
#include "game/register.h"
#include "game/vehicle/route_driver.h"
#include "game/vehicle/suv_state_pattern.h"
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

// The allocator's view: bytes handed out and not freed, over every arena and the large blocks
// it maps on its own. RSS that grows while this stays flat is the allocator's or the driver's
// keeping, not ours.
long HeapInUseKb() {
  struct mallinfo2 m = mallinfo2();
  return long((m.uordblks + m.hblkhd) / 1024);
}
// Anonymous resident memory (heap, stacks, the driver's buffers), without mapped files.
long AnonRssKb() {
  std::ifstream f("/proc/self/status");
  std::string key;
  long value = 0;
  while (f >> key) {
    if (key == "RssAnon:") {
      f >> value;
      return value;
    }
    f.ignore(1 << 12, '\n');
  }
  return 0;
}

// What one sample sees: memory and the counts that must come back to the same values each time.
struct Sample {
  double gameSeconds = 0;
  long rssKb = 0, anonKb = 0, heapKb = 0;
  std::vector<long> counts;
};

struct CountColumn {
  const char* name;
  long (*read)(engine::Engine&);
};
const std::vector<CountColumn>& CountColumns() {
  static const std::vector<CountColumn> columns = {
      {"objects", [](engine::Engine& e) { return long(e.counts().objects); }},
      {"comps", [](engine::Engine& e) { return long(e.counts().components); }},
      {"routines", [](engine::Engine& e) { return long(e.counts().routines + e.counts().delayedCalls); }},
      {"destroys", [](engine::Engine& e) { return long(e.counts().pendingDestroys); }},
      {"psys", [](engine::Engine& e) { return long(e.FindObjectsOfType<engine::ParticleSystem>(true).size()); }},
      {"particles",
       [](engine::Engine& e) {
         long n = 0;
         for (auto* p : e.FindObjectsOfType<engine::ParticleSystem>(true)) n += p->particleCount();
         return n;
       }},
      {"lights", [](engine::Engine& e) { return long(e.FindObjectsOfType<engine::Light>(true).size()); }},
      {"phys",
       [](engine::Engine& e) {
         auto* w = e.system<engine::PhysicsWorld>();
         return w ? long(w->collisionObjectCount()) : 0L;
       }},
      {"voices",
       [](engine::Engine& e) {
         auto* a = e.system<engine::AudioSystem>();
         return a ? long(a->voiceCount()) : 0L;
       }},
      {"gl-buf", [](engine::Engine&) { return engine::LiveGpuObjects(engine::GpuObjectKind::Buffer); }},
      {"gl-vao", [](engine::Engine&) { return engine::LiveGpuObjects(engine::GpuObjectKind::VertexArray); }},
      {"gl-tex", [](engine::Engine&) { return engine::LiveGpuObjects(engine::GpuObjectKind::Texture); }},
      {"gl-fbo",
       [](engine::Engine&) {
         return engine::LiveGpuObjects(engine::GpuObjectKind::Framebuffer) +
                engine::LiveGpuObjects(engine::GpuObjectKind::Renderbuffer);
       }},
      {"gl-prog",
       [](engine::Engine&) {
         return engine::LiveGpuObjects(engine::GpuObjectKind::Program) +
                engine::LiveGpuObjects(engine::GpuObjectKind::Shader);
       }},
  };
  return columns;
}

Sample TakeSample(engine::Engine& eng, double gameSeconds) {
  Sample s;
  s.gameSeconds = gameSeconds;
  s.rssKb = CurrentRssKb();
  s.anonKb = AnonRssKb();
  s.heapKb = HeapInUseKb();
  for (const CountColumn& c : CountColumns()) s.counts.push_back(c.read(eng));
  return s;
}

void PrintHeader() {
  std::printf("%-12s %8s %8s %8s", "game-seconds", "RSS-MiB", "anon-MiB", "heap-MiB");
  for (const CountColumn& c : CountColumns()) std::printf(" %9s", c.name);
  std::printf("\n");
}
void PrintSample(const Sample& s) {
  std::printf("%-12.1f %8.1f %8.1f %8.2f", s.gameSeconds, s.rssKb / 1024.0, s.anonKb / 1024.0, s.heapKb / 1024.0);
  for (long n : s.counts) std::printf(" %9ld", n);
  std::printf("\n");
}

// Growth below these rates after the warm-up is noise, not a leak: a 15-minute run then gains
// less than 1 MiB resident (page-sized steps of the allocator and the driver's caches) and less
// than 0.3 MiB of heap, about 350 bytes per explosion.
constexpr double kFlatRssMiBPerMinute = 0.1;
constexpr double kFlatHeapMiBPerMinute = 0.02;

// A straight line through the samples past the warm-up, in MiB per game minute, and how far off it
// may be (two standard errors, 95 %). The heap swings by half a MiB with what the level is doing
// (a tree burning, boxes bursting), so the difference of two means can read as growth in a short
// run; the line's margin says when the run is too short to tell. Neighbouring samples that swing
// together carry less news than independent ones: the margin widens with their correlation.
struct Trend {
  double slope = 0, margin = 0;
  // Growth at the rate `flat` or above is shown; below it is shown; or neither.
  bool Grows(double flat) const { return slope - margin >= flat; }
  bool Flat(double flat) const { return slope + margin < flat; }
};
Trend FitTrend(const std::vector<const Sample*>& v, long Sample::*field) {
  Trend t;
  const size_t n = v.size();
  if (n < 3) return t;
  double mx = 0, my = 0;
  for (const Sample* s : v) mx += s->gameSeconds / 60.0, my += double(s->*field) / 1024.0;
  mx /= double(n), my /= double(n);
  double sxx = 0, sxy = 0;
  for (const Sample* s : v) {
    const double dx = s->gameSeconds / 60.0 - mx;
    sxx += dx * dx, sxy += dx * (double(s->*field) / 1024.0 - my);
  }
  if (sxx <= 0) return t;
  t.slope = sxy / sxx;
  std::vector<double> res;
  for (const Sample* s : v) res.push_back(double(s->*field) / 1024.0 - my - t.slope * (s->gameSeconds / 60.0 - mx));
  double ss = 0, lag = 0;
  for (size_t i = 0; i < n; ++i) ss += res[i] * res[i];
  for (size_t i = 1; i < n; ++i) lag += res[i] * res[i - 1];
  const double r1 = ss > 0 ? std::clamp(lag / ss, 0.0, 0.9) : 0.0;
  t.margin = 2.0 * std::sqrt(ss / double(n - 2) / sxx) * std::sqrt((1 + r1) / (1 - r1));
  return t;
}

// Judges the samples past the first third: that holds the warm-up (the driver compiling each
// shader variant on first use, pools filling to their working size).
std::string Verdict(const std::vector<Sample>& samples) {
  if (samples.size() < 6)
    return "verdict: too few samples to tell (at least 6 wanted; more minutes or --sample-seconds)";
  const double end = samples.back().gameSeconds, a = end / 3, b = 2 * end / 3;
  std::vector<const Sample*> second, last, past, later;
  for (const Sample& s : samples) {
    if (s.gameSeconds > a) past.push_back(&s);
    if (s.gameSeconds > (a + end) / 2) later.push_back(&s);
    if (s.gameSeconds > b) last.push_back(&s);
    else if (s.gameSeconds > a) second.push_back(&s);
  }
  if (second.empty() || last.empty() || past.size() < 4) return "verdict: too few samples to tell";
  const Trend rss = FitTrend(past, &Sample::rssKb), anon = FitTrend(past, &Sample::anonKb),
              heap = FitTrend(past, &Sample::heapKb), heapLater = FitTrend(later, &Sample::heapKb);
  // The counts swing with what the level is doing (a tree burning, boxes bursting), and a few
  // samples can line up by chance. Something left behind by each explosion climbs through the
  // whole run instead: a count rose only when its mean grew from the first third (past the first
  // minute's warm-up) to the second and on to the last, and the whole last third lies above
  // everything the second third reached.
  std::vector<const Sample*> first;
  for (const Sample& s : samples)
    if (s.gameSeconds > std::min(60.0, a / 2) && s.gameSeconds <= a) first.push_back(&s);
  std::string rose;
  for (size_t i = 0; i < CountColumns().size(); ++i) {
    auto meanOf = [i](const std::vector<const Sample*>& v) {
      double sum = 0;
      for (const Sample* s : v) sum += double(s->counts[i]);
      return v.empty() ? 0.0 : sum / double(v.size());
    };
    long loSecond = LONG_MAX, hiSecond = LONG_MIN, loLast = LONG_MAX, hiLast = LONG_MIN;
    for (const Sample* s : second)
      loSecond = std::min(loSecond, s->counts[i]), hiSecond = std::max(hiSecond, s->counts[i]);
    for (const Sample* s : last) loLast = std::min(loLast, s->counts[i]), hiLast = std::max(hiLast, s->counts[i]);
    const bool climbs = first.empty() || meanOf(first) < meanOf(second);
    if (loLast > hiSecond && climbs && meanOf(second) < meanOf(last))
      rose += std::string(rose.empty() ? "" : ", ") + CountColumns()[i].name + " " + std::to_string(loSecond) + ".." +
              std::to_string(hiSecond) + " -> " + std::to_string(loLast) + ".." + std::to_string(hiLast);
  }
  // How the resident memory rose after the first third: a leak climbs in many small steps, the
  // allocator or the driver taking a new block shows as one or two steps.
  int steps = 0;
  double biggestStep = 0, biggestAt = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1].gameSeconds < a) continue;
    const double d = (samples[i].rssKb - samples[i - 1].rssKb) / 1024.0;
    if (d > 0.25) ++steps;
    if (d > biggestStep) biggestStep = d, biggestAt = samples[i].gameSeconds;
  }
  // A count that rose, or a heap shown to climb, is ours. A leak climbs on through the later half
  // as well; a pool that reached its working size took one step and stays. A heap that is shown
  // neither to climb on nor to stay flat means the run was too short for its swings.
  const bool ours = (heap.Grows(kFlatHeapMiBPerMinute) && heapLater.Grows(kFlatHeapMiBPerMinute)) || !rose.empty();
  const bool heapFlat = heap.Flat(kFlatHeapMiBPerMinute);
  const char* what = ours        ? "GROWS"
                     : !heapFlat ? "cannot tell (the heap is not shown flat, nor to climb on through the later half: "
                                   "run longer or sample more often)"
                     : rss.Flat(kFlatRssMiBPerMinute)
                         ? "no growth"
                         : "no growth of ours (resident rose while the heap and the counts stayed flat)";
  char line[1024];
  std::snprintf(line, sizeof line,
                "verdict: %s: from game minute %.1f to %.1f resident %+.3f +- %.3f MiB/min (anon %+.3f; %d "
                "sample-to-sample rises above 0.25 MiB, the largest %+.1f MiB at minute %.1f), heap in use %+.3f +- "
                "%.3f MiB/min (in the later half %+.3f +- %.3f; flat below %.2f and %.2f); counts %s",
                what, a / 60, end / 60, rss.slope, rss.margin, anon.slope, steps, biggestStep, biggestAt / 60,
                heap.slope, heap.margin, heapLater.slope, heapLater.margin, kFlatRssMiBPerMinute, kFlatHeapMiBPerMinute,
                rose.empty() ? "flat" : ("rose: " + rose).c_str());
  return line;
}

// Judges the table of an earlier run again (its printed rows, other lines skipped), so that a long
// run's verdict can be read again without running it again.
int JudgeSaved(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::fprintf(stderr, "memory_bench: cannot read %s\n", path.c_str()), 2;
  std::vector<Sample> samples;
  std::string row;
  for (int lineNo = 1; std::getline(in, row); ++lineNo) {
    if (row.empty() || !std::isdigit(static_cast<unsigned char>(row[0]))) continue;
    std::istringstream fields(row);
    Sample s;
    double rss = 0, anon = 0, heap = 0;
    if (!(fields >> s.gameSeconds >> rss >> anon >> heap))
      return std::fprintf(stderr, "memory_bench: %s:%d: not a sample row\n", path.c_str(), lineNo), 2;
    s.rssKb = std::lround(rss * 1024), s.anonKb = std::lround(anon * 1024), s.heapKb = std::lround(heap * 1024);
    for (long n = 0; fields >> n;) s.counts.push_back(n);
    if (s.counts.size() != CountColumns().size())
      return std::fprintf(stderr, "memory_bench: %s:%d: %zu counts where %zu are printed\n", path.c_str(), lineNo,
                          s.counts.size(), CountColumns().size()),
             2;
    samples.push_back(std::move(s));
  }
  std::printf("%s\n", Verdict(samples).c_str());
  return 0;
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
  // More boxes than the landscape has anchors: the level never ends, so the car keeps driving
  // its route at normal time instead of slowing to the completion panel's pace.
  LevelInfo::distriction = 1000;
}

// One line saying whether the level is still being played at normal speed.
void PrintLevelState() {
  GameManager* gm = GameManager::Instance();
  std::printf("# at the end: time scale %.2f, %d boxes destroyed%s\n", engine::Time::timeScale(),
              gm && gm->playerObj ? gm->playerObj->GetComponent<SUVStatePattern>()->distructionCount : -1,
              engine::Time::timeScale() == 1.0f ? "" : " (the level ended: the run is not at normal speed)");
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
  bool headless = false, renderExplosions = false, parked = false;
  int quality = 3;
  float levelSeconds = 300, minutes = 15, sampleSeconds = 60;
  std::string assets = OFFROAD_ASSETS_DIR, command = argv[0], judge;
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
    else if (a == "--parked") parked = true;
    else if (a == "--quality") quality = std::atoi(next().c_str());
    else if (a == "--level-seconds") levelSeconds = std::max(0.0f, float(std::atof(next().c_str())));
    else if (a == "--minutes") minutes = std::max(0.0f, float(std::atof(next().c_str())));
    else if (a == "--assets") assets = next();
    else if (a == "--judge") judge = next();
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
  if (!judge.empty()) return JudgeSaved(judge);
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
    long startKb = CurrentRssKb(), startHeapKb = HeapInUseKb();
    int frames = int(std::lround(levelSeconds * 60));
    auto t0 = Clock::now();
    // A stop asked for (Ctrl-C, a closed window) ends the run early and still prints what it has.
    // The process's own peak also holds the start-up table's engine: the level's is sampled here.
    long levelPeakKb = startKb;
    for (int i = 0; i < frames && !eng.quitRequested(); ++i) {
      eng.RunFrame();
      if (i % 30 == 0) levelPeakKb = std::max(levelPeakKb, CurrentRssKb());
    }
    if (auto* rs = eng.system<engine::RenderSystem>()) rs->Finish();
    levelPeakKb = std::max(levelPeakKb, CurrentRssKb());
    std::printf("# Distruct level on green hills, %.0f game s driven by the autopilot, %s, quality %d (%.1f wall s)\n",
                levelSeconds, mode, quality, Ms(t0) / 1000);
    std::printf("%-28s %10s\n", "memory", "MiB");
    std::printf("%-28s %10.1f\n", "resident-at-level-start", startKb / 1024.0);
    std::printf("%-28s %10.1f\n", "resident-at-level-end", CurrentRssKb() / 1024.0);
    std::printf("%-28s %10.1f\n", "heap-in-use-at-level-start", startHeapKb / 1024.0);
    std::printf("%-28s %10.1f\n", "heap-in-use-at-level-end", HeapInUseKb() / 1024.0);
    std::printf("%-28s %10.1f\n", "peak-resident-in-level", levelPeakKb / 1024.0);
    std::printf("%-28s %10.1f\n", "peak-resident-of-process", PeakRssKb() / 1024.0);
    PrintLevelState();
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
    if (GameManager* gm = GameManager::Instance(); parked && gm && gm->playerObj)
      if (auto* d = gm->playerObj->GetComponent<RouteDriver>()) d->engaged = false;
    auto* zoom = eng.FindObjectOfType<ZoomCamera>(true);
    if (!zoom || !zoom->explosionTemplate)
      return std::fprintf(stderr, "memory_bench: the level has no explosion template\n"), 1;
    std::printf("# an explosion every game second 12 m ahead of the car (%s), %g game minutes, %s, quality %d\n",
                parked ? "parked where it spawned" : "driven by the autopilot", minutes, mode, quality);
    std::printf(
        "# heap = the allocator's bytes in use (all arenas and large blocks); the counts are what the\n"
        "# engine holds (objects, components, routines, particle systems and their particles, point\n"
        "# lights, physics objects, sound voices) and the GL objects made minus deleted\n");
    // The ground's meshes reach the GL side the first time each is drawn and stay while the level
    // lives: while the car sees new ground at new distances, the GL counts climb towards this.
    size_t groundMeshes = 0;
    for (auto* t : eng.FindObjectsOfType<engine::TerrainRenderer>()) groundMeshes += t->chunkCount() * t->kLods;
    if (groundMeshes > 0)
      std::printf(
          "# the visible ground holds %zu chunk meshes (chunks x %d levels of detail), a vertex array and two "
          "buffers each once drawn\n",
          groundMeshes, engine::TerrainRenderer::kLods);
    PrintHeader();
    const int total = int(std::lround(minutes * 60 * 60));
    const int sample = std::max(1, int(std::lround(sampleSeconds * 60)));
    std::vector<Sample> samples;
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
      // Samples fall on the frame of an explosion, so each sees the same phase of the ones alive;
      // the first frame gives the level's own start.
      if (f == 1 || f % sample == 0) {
        samples.push_back(TakeSample(eng, f / 60.0));
        PrintSample(samples.back());
        std::fflush(stdout);
      }
    }
    if (eng.quitRequested()) std::printf("# stopped early, before the run's end\n");
    long peakKb = 0, firstKb = 0;
    for (const Sample& s : samples) {
      peakKb = std::max(peakKb, s.rssKb);
      if (!firstKb && s.gameSeconds >= 60) firstKb = s.rssKb;  // after the first minute: the level has settled
    }
    std::printf("%-28s %10.1f\n", "peak-sampled-RSS-MiB", peakKb / 1024.0);
    if (!samples.empty())
      std::printf("%-28s %10.1f\n", "growth-after-minute-1-MiB",
                  (samples.back().rssKb - (firstKb ? firstKb : samples.front().rssKb)) / 1024.0);
    PrintLevelState();
    std::printf("%s\n", Verdict(samples).c_str());
    std::printf("# %.1f wall s\n", Ms(t0) / 1000);
  }
  return 0;
}
