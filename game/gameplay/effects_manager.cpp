#include "game/gameplay/effects_manager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"

using namespace engine;

void EffectsManager::Reflect(TypeBuilder<EffectsManager>& t) {
  t.field("effects", &EffectsManager::effects).field("effectClips", &EffectsManager::effectClips);
  t.operation("StopEffects", &EffectsManager::StopEffects);
}

void EffectsManager::OnCreate() {
  effectSource = GetComponent<AudioSource>();
  // The level controller reads the instance in its start-up, which may come before this
  // component's first activation; every scene component is created before any first activation.
  _instanc = this;
}

void EffectsManager::OnStart() {
  _instanc = this;
  if (effectClips.empty()) effectClips.resize(effects.size());
  StopEffects();
}

namespace {
// An effect is its particle system with the systems below it (a burst's smoke, flash and
// splinters): they start and stop together.
std::vector<ParticleSystem*> EffectSystems(ParticleSystem& p) {
  std::vector<ParticleSystem*> all = p.object().GetComponentsInChildren<ParticleSystem>();
  if (std::find(all.begin(), all.end(), &p) == all.end()) all.insert(all.begin(), &p);
  return all;
}
}  // namespace

void EffectsManager::StopEffects() {
  for (auto& e : effects)
    if (ParticleSystem* p = e.get())
      for (ParticleSystem* s : EffectSystems(*p)) s->Stop();
}

void EffectsManager::PlayEffect(int index, Vec3 pos) {
  if (index < 0 || size_t(index) >= effects.size()) {
    Log::Line("EffectsManager: no effect " + std::to_string(index) + " among " + std::to_string(effects.size()));
    return;
  }
  ParticleSystem* p = effects[size_t(index)].get();
  if (!p) return;
  p->transform().SetPosition(pos);
  for (ParticleSystem* s : EffectSystems(*p)) {
    if (s->isPlaying()) s->Stop();
    s->Play();
  }
  if (size_t(index) < effectClips.size() && effectClips[size_t(index)]) {
    if (AudioSource* s = effectSource.get()) {
      s->clip = effectClips[size_t(index)];
      s->Play();
    }
  }
}

AudioSource* EffectsManager::source() const { return effectSource.get(); }
