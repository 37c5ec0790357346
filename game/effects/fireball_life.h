#pragma once
// Ages a fireball over its explosion's life: it swells quickly from a small flash and fades out
// before the explosion object goes, instead of hanging in the air at full size and vanishing at
// once.
#include "engine/core/component.h"
#include "game/effects/gradient.h"

namespace Fulmina {

class ExplosionSystem;
class FulminaExplosion;

class FireballLife : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<FireballLife>& t);

  float startSize = 0.7f;  // times the scale the fireball was made with
  float endSize = 1.3f;
  float growUntil = 0.35f;  // share of the life spent swelling (eased out)
  float fadeFrom = 0.55f;   // share of the life after which the opacity falls to 0
  float lift = 0.0f;        // the ball's centre above its explosion's origin, in its radii
  float smokeFrom = 1.0f;   // share of the life after which the fire cools into smoke (1: never)
  engine::Color smokeColour{0.17f, 0.15f, 0.14f, 1};

  /// Applies the look for a normalised life t (0 at detonation, 1 at the end).
  void Apply(float t);

 protected:
  void OnCreate() override;
  void OnLateUpdate() override;

 private:
  engine::Vec3 baseScale_{1};
  engine::Vec3 basePosition_{0};
  Gradient baseGradient_;
  float cooled_ = 0;  // how far the gradient was last cooled, in steps of 1/32
  float baseOpacity_ = 1;
  float baseDisplacement_ = 0;
};

}  // namespace Fulmina
