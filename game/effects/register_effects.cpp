/*
 * Makes the explosion library known by name, in two separate tables: interfaces go to Helpers for
 * its run-time lookup, components to the engine's registry. Only types listed here are registered
 * by this call, so a new component or interface needs its own line.
 */
#include "game/effects/register_effects.h"

#include "engine/core/registry.h"
#include "game/effects/camera_shake.h"
#include "game/effects/explosion_force.h"
#include "game/effects/explosion_module.h"
#include "game/effects/explosion_modules.h"
#include "game/effects/explosion_reactions.h"
#include "game/effects/explosion_reactive.h"
#include "game/effects/explosion_shockwave.h"
#include "game/effects/explosion_system.h"
#include "game/effects/fireball_life.h"
#include "game/effects/fulmina_decal.h"
#include "game/effects/fulmina_explosion.h"
#include "game/effects/helpers.h"
#include "game/effects/sunlight_helper.h"

void RegisterEffectsTypes() {
  using namespace Fulmina;
  // Each call stores a test that tries a dynamic_cast on a component. The interfaces are not
  // engine objects, so they take this route instead of Registry::Add; a type that is not abstract,
  // or that derives from engine::Object, fails to compile here.
  Helpers::RegisterInterface<IExplosionModule>("IExplosionModule");
  Helpers::RegisterInterface<IExplosionReactive>("IExplosionReactive");
  engine::Registry::Add<SunlightHelper>("SunlightHelper");
  engine::Registry::Add<ShockwaveInstance>("ShockwaveInstance");
  engine::Registry::Add<ExplosionShockwave>("ExplosionShockwave");
  engine::Registry::Add<FulminaExplosion>("FulminaExplosion");
  engine::Registry::Add<FulminaDecal>("FulminaDecal");

  engine::Registry::Add<ExplosionSystem>("ExplosionSystem");
  engine::Registry::Add<ExplosionCameraShake>("ExplosionCameraShake");
  engine::Registry::Add<ExplosionDebris>("ExplosionDebris");
  engine::Registry::Add<ExplosionDecal>("ExplosionDecal");
  engine::Registry::Add<ExplosionForce>("ExplosionForce");
  engine::Registry::Add<ExplosionFX>("ExplosionFX");
  engine::Registry::Add<ExplosionKinematics>("ExplosionKinematics");
  engine::Registry::Add<ExplosionLight>("ExplosionLight");
  engine::Registry::Add<ExplosionSound>("ExplosionSound");
  engine::Registry::Add<CameraShake>("CameraShake");
  engine::Registry::Add<DestroyOnExplosion>("DestroyOnExplosion");
  engine::Registry::Add<SpawnOnExplosion>("SpawnOnExplosion");
  engine::Registry::Add<FireballLife>("FireballLife");
}
