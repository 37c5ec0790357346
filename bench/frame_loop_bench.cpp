// Frames per second of the headless frame loop with many objects, each with one component that
// updates every frame.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace {
class Bobber : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<Bobber>&) {}
  float phase = 0;

 protected:
  // Writes the transform on each update, so the measured frame includes a position change per
  // object; at a phase of 2 the height is 0.002.
  void OnUpdate() override {
    phase += engine::Time::deltaTime();
    engine::Vec3 p = transform().localPosition();
    p.y = phase * 0.001f;
    transform().SetLocalPosition(p);
  }
};

void FrameLoop(benchmark::State& state) {
  engine::Engine engine;
  // The library may call this function several times per size while settling the iteration count,
  // so this registration repeats within one process.
  engine::Registry::Add<Bobber>("Bobber");
  const int count = int(state.range(0));
  for (int i = 0; i < count; ++i) engine.CreateObject("Object")->AddComponent<Bobber>();
  // One untimed frame first, keeping first-frame work out of the measurement.
  engine.RunFrame();
  for (auto _ : state) engine.RunFrame();
  // kIsRate divides by the measured time: 500 iterations in 2 s report 250.
  state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["objects"] = count;
}
BENCHMARK(FrameLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
