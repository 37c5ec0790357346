#include "game/effects/fireball_life.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "game/effects/explosion_system.h"
#include "game/effects/fulmina_explosion.h"

namespace Fulmina {

void FireballLife::Reflect(engine::TypeBuilder<FireballLife>& t) {
  t.field("startSize", &FireballLife::startSize)
      .field("endSize", &FireballLife::endSize)
      .field("growUntil", &FireballLife::growUntil)
      .field("fadeFrom", &FireballLife::fadeFrom);
}

void FireballLife::OnCreate() {
  baseScale_ = transform().localScale();
  if (auto* f = GetComponent<FulminaExplosion>()) baseOpacity_ = f->opacity, baseDisplacement_ = f->displacementWS;
  Apply(0);
}

void FireballLife::OnLateUpdate() {
  // The explosion that cloned this fireball is its parent; alone it keeps its first look.
  engine::Transform* up = transform().parent();
  auto* system = up ? up->object().GetComponent<ExplosionSystem>() : nullptr;
  if (system) Apply(system->NormalizedLife());
}

void FireballLife::Apply(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float g = growUntil > 0 ? std::min(t / growUntil, 1.0f) : 1.0f;
  g = 1 - (1 - g) * (1 - g);  // eased out: fast at first
  float size = startSize + (endSize - startSize) * g;
  transform().SetLocalScale(baseScale_ * size);
  auto* f = GetComponent<FulminaExplosion>();
  if (!f) return;
  // The noise skin shrinks with the ball: a skin thicker than the radius would hollow it out.
  f->displacementWS = baseDisplacement_ * size;
  float fade = fadeFrom < 1 ? std::clamp((t - fadeFrom) / (1 - fadeFrom), 0.0f, 1.0f) : 0.0f;
  f->opacity = baseOpacity_ * (1 - fade);
}

}  // namespace Fulmina
