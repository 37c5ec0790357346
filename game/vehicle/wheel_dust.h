#pragma once
// The particles thrown up under a driven wheel: dust on dirt and sand, snow spray on snow. The
// wheel hook starts and stops them with the ground contact; this sets how many and what they
// look like from the landscape, the wheel's speed and its slip.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class ParticleSystem;
class WheelCollider;
}  // namespace engine
namespace vantor {
class VantorWheelCollider;
}

class WheelDust : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<WheelDust>& t);

  /// Particles per second per m/s of wheel speed, and per unit of slip on top.
  float ratePerSpeed = 2.5f, ratePerSlip = 60;
  /// Below this wheel speed (m/s) and slip nothing is thrown.
  float minSpeed = 1.5f;
  engine::Color snowColor{0.95f, 0.97f, 1.0f, 0.75f}, dirtColor{0.48f, 0.38f, 0.26f, 0.55f},
      sandColor{0.86f, 0.69f, 0.47f, 0.55f};

  /// What the landscape makes of it: 0 snow spray, 1 dirt, 2 sand.
  int kind() const { return kind_; }

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  engine::Handle<engine::ParticleSystem> particles_;
  engine::Handle<engine::WheelCollider> wheel_;
  engine::Handle<vantor::VantorWheelCollider> slip_;
  int kind_ = 1;
};
