#pragma once
// One explosion: the object goes off by itself when it is created. The system draws a lifetime,
// clones the fireball as its child, schedules its own end and lets every module on the object
// (light, sound, debris, force, shake, ...) do its part, in their order on the object.
#include <memory>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/effects/explosion_module.h"
#include "game/effects/fulmina_explosion.h"

namespace Fulmina {

class ExplosionSystem : public engine::Component, public IExplosionModule {
 public:
  static void Reflect(engine::TypeBuilder<ExplosionSystem>& t);

  std::shared_ptr<engine::Template> explosionTemplate;  // the fireball; may be empty
  float minLife = 1;                                    // seconds
  float maxLife = 4;                                    // seconds
  float lifeLived = 0;                                  // seconds since creation, advanced after every frame's updates
  float lifeExpectancy = 0;                             // seconds, drawn at detonation
  engine::Handle<engine::SceneObject> explosionObject;  // kept for scene data; nothing reads it
  engine::Handle<FulminaExplosion> explosionInstance;   // the fireball clone

  /// lifeLived / lifeExpectancy: 0 at detonation, 1 when the object ends. A lifetime of 0 reads
  /// as 1 (already over).
  float NormalizedLife() const;

  /// Detonation; the argument is ignored, the system always acts on itself.
  void OnExplode(ExplosionSystem& me) override;

 protected:
  void OnCreate() override;
  void OnLateUpdate() override;
};

}  // namespace Fulmina
