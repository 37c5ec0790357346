#include "game/effects/fireball_life.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "game/effects/explosion_system.h"
#include "game/effects/fulmina_explosion.h"

namespace Fulmina {

void FireballLife::Reflect(engine::TypeBuilder<FireballLife>& t) {
  t.field("startSize", &FireballLife::startSize)
      .field("endSize", &FireballLife::endSize)
      .field("growUntil", &FireballLife::growUntil)
      .field("fadeFrom", &FireballLife::fadeFrom)
      .field("lift", &FireballLife::lift)
      .field("smokeFrom", &FireballLife::smokeFrom)
      .field("smokeColour", &FireballLife::smokeColour);
}

void FireballLife::OnCreate() {
  baseScale_ = transform().localScale();
  basePosition_ = transform().localPosition();
  if (auto* f = GetComponent<FulminaExplosion>()) {
    baseOpacity_ = f->opacity, baseDisplacement_ = f->displacementWS;
    baseGradient_ = f->colourGradient;
  }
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
  // A ground burst: the ball stands on the ground rather than half in it. Up is the world's:
  // the explosion itself is turned to face along the surface normal.
  engine::Transform* up = transform().parent();
  engine::Vec3 origin = up ? engine::Vec3(up->localToWorld() * engine::Vec4(basePosition_, 1)) : basePosition_;
  transform().SetPosition(origin + engine::Vec3(0, lift * transform().lossyScale().x, 0));
  auto* f = GetComponent<FulminaExplosion>();
  if (!f) return;
  // The noise skin shrinks with the ball: a skin thicker than the radius would hollow it out.
  f->displacementWS = baseDisplacement_ * size;
  float fade = fadeFrom < 1 ? std::clamp((t - fadeFrom) / (1 - fadeFrom), 0.0f, 1.0f) : 0.0f;
  f->opacity = baseOpacity_ * (1 - fade);
  // Burning out: the colours turn to smoke, the hottest (the gradient's end, deep inside) last.
  float cool = smokeFrom < 1 ? std::clamp((t - smokeFrom) / (1 - smokeFrom), 0.0f, 1.0f) : 0.0f;
  cool = std::round(cool * cool * (3 - 2 * cool) * 32) / 32;  // eased; a new bake only every 1/32
  if (cool == cooled_ || baseGradient_.keys().empty()) return;
  cooled_ = cool;
  std::vector<GradientKey> keys = baseGradient_.keys();
  for (GradientKey& k : keys) {
    float w = cool * (0.95f - 0.35f * k.time);
    engine::Color c = k.color;
    k.color = engine::Color(c.r + (smokeColour.r - c.r) * w, c.g + (smokeColour.g - c.g) * w,
                            c.b + (smokeColour.b - c.b) * w, c.a);
  }
  Gradient smoky;
  smoky.SetKeys(std::move(keys));
  f->SetColourGradient(std::move(smoky));
}

}  // namespace Fulmina
