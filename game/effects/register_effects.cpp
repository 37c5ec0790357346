#include "game/effects/register_effects.h"

#include "engine/core/registry.h"
#include "game/effects/explosion_module.h"
#include "game/effects/explosion_shockwave.h"
#include "game/effects/fulmina_decal.h"
#include "game/effects/fulmina_explosion.h"
#include "game/effects/helpers.h"
#include "game/effects/sunlight_helper.h"

void RegisterEffectsTypes() {
  using namespace Fulmina;
  Helpers::RegisterInterface<IExplosionModule>("IExplosionModule");
  engine::Registry::Add<SunlightHelper>("SunlightHelper");
  engine::Registry::Add<ShockwaveInstance>("ShockwaveInstance");
  engine::Registry::Add<ExplosionShockwave>("ExplosionShockwave");
  engine::Registry::Add<FulminaExplosion>("FulminaExplosion");
  engine::Registry::Add<FulminaDecal>("FulminaDecal");
}
