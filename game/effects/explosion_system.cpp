/*
 * Runs a detonation from the object's creation to its scheduled end. OnCreate calls OnExplode,
 * which fixes the lifetime first, then clones the fireball, schedules the destruction and calls
 * the other modules, so these can already read lifeExpectancy and explosionInstance. After that
 * only lifeLived changes here, and NormalizedLife turns it into the share of life that
 * FireballLife follows.
 */
#include "game/effects/explosion_system.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/effects/helpers.h"

namespace Fulmina {

void ExplosionSystem::Reflect(engine::TypeBuilder<ExplosionSystem>& t) {
  using S = ExplosionSystem;
  t.field("explosionTemplate", &S::explosionTemplate)
      .field("minLife", &S::minLife)
      .field("maxLife", &S::maxLife)
      .field("lifeLived", &S::lifeLived)
      .field("lifeExpectancy", &S::lifeExpectancy)
      .field("explosionObject", &S::explosionObject)
      .field("explosionInstance", &S::explosionInstance)
      .readonly<float>("NormalizedLife", [](const S& s) { return s.NormalizedLife(); });
}

// Not capped at 1: 2.5 seconds lived of 2 give 1.25, so a reader that needs 0..1 clamps it, as
// FireballLife::Apply does.
float ExplosionSystem::NormalizedLife() const {
  if (!(lifeExpectancy > 0)) return 1;
  return lifeLived / lifeExpectancy;
}

void ExplosionSystem::OnCreate() { OnExplode(*this); }

void ExplosionSystem::OnExplode(ExplosionSystem&) {
  lifeExpectancy = engine::Random::Range(minLife, maxLife);
  // The negated test also catches NaN, which a plain "< 0" would let through.
  if (!(lifeExpectancy >= 0)) lifeExpectancy = 0;  // a reversed or broken range must not schedule into the past

  if (explosionTemplate) {
    engine::Transform& me = transform();
    // The clone must be a child of this transform: FireballLife looks for the ExplosionSystem on
    // its parent.
    engine::SceneObject* clone = engine::Instantiate(*explosionTemplate, me.position(), me.rotation(), &me);
    if (clone) {
      explosionInstance = clone->GetComponent<FulminaExplosion>();
      if (!explosionInstance)
        engine::Log::Line("ExplosionSystem: the explosion template " + explosionTemplate->path +
                          " has no FulminaExplosion");
    }
  }

  engine::Destroy(&object(), lifeExpectancy);

  // Handles, so that a module removed by an earlier one is skipped instead of called.
  std::vector<engine::Handle<engine::Component>> modules;
  // The system is itself an IExplosionModule; calling it from this loop would detonate again
  // without end.
  for (IExplosionModule* module : Helpers::GetInterfaces<IExplosionModule>(object()))
    if (module != this) modules.emplace_back(dynamic_cast<engine::Component*>(module));
  for (auto& h : modules) {
    engine::Component* c = h.get();
    auto* module = dynamic_cast<IExplosionModule*>(c);
    if (!module) continue;
    engine::Engine::Guarded("OnExplode", c, [&] { module->OnExplode(*this); });
  }
}

void ExplosionSystem::OnLateUpdate() { lifeLived += engine::Time::deltaTime(); }

}  // namespace Fulmina
