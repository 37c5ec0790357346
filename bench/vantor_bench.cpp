// The test vehicle's cost: one physics step of the whole car (controller, four wheels, the
// physics world) while it drives circles on flat ground, and cloning its template.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "vantor/vantor.h"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  Log::SetQuiet(true);
  Assets::SetRoot(OFFROAD_ASSETS_DIR);
  RegisterPhysicsTypes();
  RegisterRenderTypes();
  RegisterAudioTypes();
  RegisterUiTypes();
  RegisterVantorTypes();
}

SceneObject* Ground(Engine& e) {
  SceneObject* g = e.CreateObject("Ground");
  g->transform().SetPosition(Vec3(0, -0.5f, 0));
  e.AddComponent<BoxCollider>(*g)->SetSize(Vec3(4000, 1, 4000));
  return g;
}

void BM_SuvPhysicsStep(benchmark::State& state) {
  Setup();
  Engine e;
  e.AddSystem<PhysicsWorld>();
  e.CreateObject("Skidmarks")->AddComponent<vantor::VantorSkidmarks>();
  Ground(e);
  auto t = Assets::Load<Template>("templates/suv_test.json");
  if (!t) return state.SkipWithError("no template");
  e.Instantiate(*t, Vec3(0, 0.6f, 0), Quat(1, 0, 0, 0));
  Input::SetAxisOverride("Vertical", 0.7f);
  Input::SetAxisOverride("Horizontal", 0.5f);
  for (int i = 0; i < 100; ++i) e.RunFrame(kStep);
  for (auto _ : state) e.RunFrame(kStep);
  Input::ClearAxisOverride("Vertical");
  Input::ClearAxisOverride("Horizontal");
  state.counters["game_s_per_s"] = benchmark::Counter(kStep * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SuvPhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_SuvInstantiate(benchmark::State& state) {
  Setup();
  Engine e;
  e.AddSystem<PhysicsWorld>();
  auto t = Assets::Load<Template>("templates/suv_test.json");
  if (!t) return state.SkipWithError("no template");
  for (auto _ : state) {
    SceneObject* o = e.Instantiate(*t, Vec3(0, 10, 0), Quat(1, 0, 0, 0));
    benchmark::DoNotOptimize(o);
    e.DestroyImmediate(o);
  }
}
BENCHMARK(BM_SuvInstantiate)->Unit(benchmark::kMicrosecond);

// How the test vehicle rolls out: full throttle to 80 km/h on flat ground, then nothing pressed.
// The counters are the feel (km/h 10 s after letting go, seconds until it stands) and the top
// speed at full throttle; the time is what simulating the whole run costs.
void BM_SuvCoastFrom80(benchmark::State& state) {
  Setup();
  float at10 = 0, stands = -1, top = 0;
  for (auto _ : state) {
    Engine e;
    e.AddSystem<PhysicsWorld>();
    Ground(e);
    auto t = Assets::Load<Template>("templates/suv_test.json");
    if (!t) return state.SkipWithError("no template");
    auto* car = e.Instantiate(*t, Vec3(0, 0.6f, 0), Quat(1, 0, 0, 0))->GetComponent<vantor::VantorCarControllerV2>();
    Input::SetAxisOverride("Horizontal", 0);
    Input::SetAxisOverride("Vertical", 1);
    for (int i = 0; i < 3; ++i) e.RunFrame(kStep);
    for (int i = 0; i < int(20 / kStep) && car->speed < 80; ++i) e.RunFrame(kStep);
    Input::SetAxisOverride("Vertical", 0);
    stands = -1;
    for (int i = 1; i <= int(40 / kStep) && stands < 0; ++i) {
      e.RunFrame(kStep);
      if (i == int(10 / kStep)) at10 = car->speed;
      if (car->speed < 1) stands = float(i) * kStep;
    }
    Input::SetAxisOverride("Vertical", 1);
    top = 0;
    for (int i = 0; i < int(40 / kStep); ++i) {
      e.RunFrame(kStep);
      top = std::max(top, car->speed);
    }
  }
  Input::ClearAxisOverride("Vertical");
  Input::ClearAxisOverride("Horizontal");
  state.counters["kmh_10s_after_release_from_80"] = at10;
  state.counters["s_to_stand"] = stands;
  state.counters["top_kmh"] = top;
}
BENCHMARK(BM_SuvCoastFrom80)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
