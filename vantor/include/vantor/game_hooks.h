#pragma once
// What the package asks of the game that drives a vehicle. A component of the vehicle implements
// these (besides deriving from engine::Component); the package finds it through the vehicle's own
// objects, so nothing is installed process-wide and two vehicles can answer differently.

namespace engine {
class RigidBody;
struct WheelHit;
}  // namespace engine

namespace vantor {

class VantorWheelCollider;

/// Found on the wheel's object or the nearest parent that has one, at the wheel's first activation.
class VantorWheelHook {
 public:
  /// Once, at the wheel's first activation, after `skidmarks` was looked up.
  virtual void WheelStarted(VantorWheelCollider& wheel) = 0;
  /// Inside the skid-mark step of every physics step (only while the wheel has `skidmarks`), after
  /// the slips were written and before the marks are drawn. `hit` is the ground contact, or
  /// nullptr while the wheel is in the air.
  virtual void WheelSkidStep(VantorWheelCollider& wheel, const engine::WheelHit* hit) = 0;

 protected:
  ~VantorWheelHook() = default;
};

/// Found on the car controller's object every frame while it has control: the body the boost
/// pushes. Without one the boost pushes the vehicle's own body.
class VantorBoostTarget {
 public:
  /// May be nullptr: then nothing is pushed.
  virtual engine::RigidBody* BoostBody() = 0;

 protected:
  ~VantorBoostTarget() = default;
};

}  // namespace vantor
