// Physics steps per second: a four-wheeled car driving on a 512 x 512 m heightfield (2 m cells)
// among 50 loose boxes, stepped through the engine's frame loop.
//
//   cmake --build build --target bench_physics && build/bench/bench_physics
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/mesh.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"

namespace {

using namespace engine;

// Samples are grid points, not cells: 257 of them at 2 m span 256 cells, or 512 m. The heights
// come from fixed sine waves, so every run drives over the same ground.
std::shared_ptr<TerrainData> Landscape(int samples, float cell) {
  auto t = std::make_shared<TerrainData>();
  t->samplesX = t->samplesZ = samples;
  t->cellSize = cell;
  t->heights.resize(size_t(samples) * samples);
  for (int j = 0; j < samples; ++j)
    for (int i = 0; i < samples; ++i) {
      float x = i * cell, z = j * cell;
      // Rows run along z. The two waves add up to at most 7.5 m above or below zero.
      t->heights[size_t(j) * samples + i] = 6 * std::sin(x * 0.021f) * std::cos(z * 0.017f) +
                                            1.5f * std::sin(x * 0.11f + z * 0.07f);
    }
  return t;
}

// The world and wheel pointers refer to things made through the engine member, so they are only
// good while this scene exists.
struct DriveScene {
  Engine engine;
  PhysicsWorld* world = nullptr;
  std::vector<WheelCollider*> wheels;

  DriveScene() {
    Log::SetQuiet(true);
    RegisterPhysicsTypes();
    world = &engine.AddSystem<PhysicsWorld>();
    auto data = Landscape(257, 2);
    SceneObject* ground = engine.CreateObject("Terrain");
    // Centres the terrain on the origin, which is why the height lookups below add 256 to world x
    // and z.
    ground->transform().SetPosition(Vec3(-256, 0, -256));
    engine.AddComponent<TerrainCollider>(*ground)->SetTerrain(data);

    for (int i = 0; i < 50; ++i) {
      SceneObject* box = engine.CreateObject("Box");
      // Ten columns by five rows, 8 m apart: box 23 is column 3, row 2, so x = -16 and z = 26.
      float x = -40 + float(i % 10) * 8, z = 10 + float(i / 10) * 8;
      box->transform().SetPosition(Vec3(x, data->HeightAt(x + 256, z + 256) + 2, z));
      engine.AddComponent<BoxCollider>(*box);
      engine.AddComponent<RigidBody>(*box)->SetMass(20);
    }

    SceneObject* car = engine.CreateObject("Car");
    car->transform().SetPosition(Vec3(0, data->HeightAt(256, 256) + 1.5f, 0));
    engine.AddComponent<BoxCollider>(*car)->SetSize(Vec3(1.8f, 0.6f, 4));
    engine.AddComponent<RigidBody>(*car)->SetMass(1500);
    // The +z pair must stay first, because Frame steers wheels 0 and 1.
    const Vec3 offsets[4] = {{-0.8f, -0.2f, 1.3f}, {0.8f, -0.2f, 1.3f}, {-0.8f, -0.2f, -1.3f}, {0.8f, -0.2f, -1.3f}};
    for (Vec3 o : offsets) {
      SceneObject* w = engine.CreateObject("Wheel", &car->transform());
      w->transform().SetLocalPosition(o);
      WheelCollider* wc = engine.AddComponent<WheelCollider>(*w);
      wc->radius = 0.35f;
      wheels.push_back(wc);
    }
  }

  void Frame(int64_t i) {
    for (WheelCollider* w : wheels) w->motorTorque = 250;
    // Swings up to 15 either way, one full cycle taking about 628 frames.
    wheels[0]->steerAngle = wheels[1]->steerAngle = 15 * std::sin(float(i) * 0.01f);
    engine.RunFrame(0.02f);
  }
};

void BM_CarOnTerrainWithBoxes(benchmark::State& state) {
  // Built and warmed up again on each call, outside the timed loop.
  DriveScene scene;
  int64_t frame = 0;
  // Warm-up frames: boxes land (and, given time, fall asleep); the car settles and drives off.
  for (int64_t i = 0; i < state.range(0); ++i) scene.Frame(frame++);
  // Taken after the warm-up so that its steps don't count towards the rate.
  int64_t before = scene.world->stepCount();
  for (auto _ : state) scene.Frame(frame++);
  state.counters["steps_per_s"] = benchmark::Counter(double(scene.world->stepCount() - before),
                                                     benchmark::Counter::kIsRate);
}
// At 0.02 s a frame, the warm-ups are 2 s and 10 s of game time.
BENCHMARK(BM_CarOnTerrainWithBoxes)->ArgName("warmup_frames")->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
