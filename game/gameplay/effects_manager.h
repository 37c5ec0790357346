#pragma once
// The gameplay scene's effect player: a fixed list of particle effects, each with an optional
// sound, moved to a place and replayed on request. Effect 0 is the landing dust, 1 the box burst,
// 2 the landing impact.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class AudioClip;
class AudioSource;
class ParticleSystem;
}  // namespace engine

class EffectsManager : public engine::Component {
 public:
  enum Effect : int { LandingDust = 0, BoxBurst = 1, LandingImpact = 2 };
  static void Reflect(engine::TypeBuilder<EffectsManager>& t);

  std::vector<engine::Handle<engine::ParticleSystem>> effects;  // by effect index
  std::vector<std::shared_ptr<engine::AudioClip>> effectClips;  // same indices; may be empty or short

  /// The effect player of the current gameplay scene; empty once that scene is gone.
  static EffectsManager* Instance() { return _instanc.get(); }

  /// Moves effect `index` to `pos` and restarts it there, with the particle systems below it,
  /// and its sound. A new sound cuts the one still playing, since all effects share one source.
  void PlayEffect(int index, engine::Vec3 pos);
  /// Stops emitting on every effect and the systems below it; particles already out live on.
  void StopEffects();

  engine::AudioSource* source() const;

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  engine::Handle<engine::AudioSource> effectSource;
  static inline engine::Handle<EffectsManager> _instanc;
};
