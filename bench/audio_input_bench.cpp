// Costs of sound synthesis, the per-frame audio update and per-frame input reads.
#include <benchmark/benchmark.h>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"

namespace {

void BM_SynthClip(benchmark::State& state, const char* name) {
  std::string error;
  for (auto _ : state) {
    auto clip = engine::synth::BuildClip(name, error);
    benchmark::DoNotOptimize(clip);
  }
}
BENCHMARK_CAPTURE(BM_SynthClip, engine_loop, "engine_loop")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthClip, explosion_near, "explosion_near")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthClip, music_menu, "music_menu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthClip, music_gameplay, "music_gameplay")->Unit(benchmark::kMillisecond);

// One frame's audio update (spatialise and advance) with N positioned, looping sources on the
// null backend.
void BM_AudioFrame(benchmark::State& state) {
  engine::Log::SetQuiet(true);
  engine::RegisterAudioTypes();
  engine::Engine e;
  engine::AudioSystem& audio = engine::AddAudioSystem(e, true);
  std::string error;
  std::shared_ptr<engine::AudioClip> clip = engine::synth::BuildClip("engine_loop", error);
  engine::SceneObject* cam = e.CreateObject("Camera");
  e.AddComponent<engine::AudioListener>(*cam);
  for (int i = 0; i < state.range(0); ++i) {
    engine::SceneObject* o = e.CreateObject("Source");
    o->transform().SetPosition({float(i), 0, float(i % 7)});
    auto* s = e.AddComponent<engine::AudioSource>(*o);
    s->clip = clip;
    s->loop = true;
    s->spatialBlend = 1;
    s->Play();
  }
  for (auto _ : state) audio.OnRender();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AudioFrame)->Arg(8)->Arg(64);

// What a driving frame reads: both axes, a few keys and buttons, the tilt.
void BM_InputReads(benchmark::State& state) {
  engine::Engine e;  // the input it reads is this engine's
  engine::Input::InjectKey("W", true);
  for (auto _ : state) {
    float sum = engine::Input::GetAxis("Horizontal") + engine::Input::GetAxis("Vertical");
    sum += engine::Input::GetKey("Space") + engine::Input::GetKeyDown("C") + engine::Input::GetKey("LeftShift");
    sum += engine::Input::GetButton("Jump") + engine::Input::acceleration().x;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_InputReads);

}  // namespace

BENCHMARK_MAIN();
