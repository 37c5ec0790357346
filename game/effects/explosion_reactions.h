#pragma once
// How world objects answer an explosion: go away, or turn into something else (a crate into
// planks, a pine into a burnt stump). Each reacts to its first hit only.
#include <memory>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/value.h"
#include "game/effects/explosion_reactive.h"

namespace Fulmina {

/// Destroys its object `delay` seconds after the first explosion that hits it.
class DestroyOnExplosion : public engine::Component, public IExplosionReactive {
 public:
  static void Reflect(engine::TypeBuilder<DestroyOnExplosion>& t);
  float delay = 0;  // seconds
  bool done = false;

  void OnExplosionHit(engine::Vec3 explosionPosition) override;
  void OnExplosionForceHit(engine::Vec4) override {}
  void OnCriticalExplosionHit(engine::Vec3) override {}
};

/// `delay` seconds after the first hit, clones `objectToSpawn` where it stands and removes
/// itself (its object stays; pair it with DestroyOnExplosion to replace the object).
class SpawnOnExplosion : public engine::Component, public IExplosionReactive {
 public:
  static void Reflect(engine::TypeBuilder<SpawnOnExplosion>& t);
  std::shared_ptr<engine::Template> objectToSpawn;
  float delay = 0;  // seconds
  bool done = false;

  void OnExplosionHit(engine::Vec3 explosionPosition) override;
  void OnExplosionForceHit(engine::Vec4) override {}
  void OnCriticalExplosionHit(engine::Vec3) override {}

 private:
  engine::Routine Timer();
};

}  // namespace Fulmina
