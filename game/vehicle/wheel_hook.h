#pragma once
// The game's part of every wheel: it feeds the drift meter and the ground flag of the player
// vehicle and runs the wheel's dirt particles.
#include <vector>

#include "engine/core/component.h"

namespace engine {
class ParticleSystem;
struct WheelHit;
}  // namespace engine
namespace vantor {
class VantorWheelCollider;
}
class SUVStatePattern;

/// Added to each wheel object at the wheel's first activation; the vehicle's SUVStatePattern, the
/// wheels' hook, calls in here.
class WheelDriftHook : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<WheelDriftHook>& t);
  /// Every particle system on the wheel object and below it.
  std::vector<engine::Handle<engine::ParticleSystem>> dirtParticle;
  engine::Handle<SUVStatePattern> suvState;

  static void FirstActivation(vantor::VantorWheelCollider& wheel);
  static void SkidStep(vantor::VantorWheelCollider& wheel, const engine::WheelHit* hit);
};
