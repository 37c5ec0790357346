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

/// Added to each wheel object at the wheel's first activation.
class WheelDriftHook : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<WheelDriftHook>& t);
  /// Every particle system on the wheel object and below it.
  std::vector<engine::Handle<engine::ParticleSystem>> dirtParticle;
  engine::Handle<SUVStatePattern> suvState;

  /// Connects the wheels and car controllers of the vehicle package to the game.
  static void Install();
  static void FirstActivation(vantor::VantorWheelCollider& wheel);
  static void SkidStep(vantor::VantorWheelCollider& wheel, const engine::WheelHit* hit);
};
