#pragma once
// The physics layer's wheel: a suspension that sweeps a sphere of the wheel's radius down along
// the car's -up, a spring and damper, wheel spin under motor and brake torque, and a tyre model
// with forward and sideways friction curves. Forces go to the body at the contact point.
#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace engine {

class Collider;
class RigidBody;

/// Friction coefficient against slip: rises smoothly from 0 to (extremumSlip, extremumValue),
/// then falls to (asymptoteSlip, asymptoteValue) and stays there. Scaled by stiffness.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1;
  /// The coefficient for a slip (its magnitude is used), before stiffness.
  float Evaluate(float slip) const;
  bool operator==(const WheelFrictionCurve&) const = default;
};

/// Suspension spring: N/m, N*s/m, and the rest position as a fraction of the travel measured
/// from full compression (0) to full extension (1).
struct JointSpring {
  float spring = 35000;
  float damper = 4500;
  float targetPosition = 0.5f;
  bool operator==(const JointSpring&) const = default;
};

/// The current ground contact of a wheel.
struct WheelHit {
  Vec3 point{0};
  Vec3 normal{0, 1, 0};
  /// Suspension force along the car's up (newtons).
  float force = 0;
  Vec3 forwardDir{0, 0, 1};
  Vec3 sidewaysDir{1, 0, 0};
  /// Slip ratio (wheel surface speed - ground speed) / max(|ground speed|, 1 m/s) at the end of
  /// the step. Positive while driving, negative while braking.
  float forwardSlip = 0;
  /// Lateral ground speed / max(|forward ground speed|, 1 m/s), positive to the right.
  /// Dimensionless: near 0 while the tyre grips, large while it slides.
  float sidewaysSlip = 0;
  Handle<Collider> collider;
};

/// What a wheel asks of the world: sweep a sphere from `origin` along `direction` (unit) for
/// `distance` metres, skipping the wheel's own body.
struct WheelCast {
  Vec3 origin{0};
  Vec3 direction{0, -1, 0};
  float distance = 0;
  float radius = 0;
  const RigidBody* ignoreBody = nullptr;
  uint32_t layerMask = 0;
};

struct WheelGround {
  Vec3 point{0};
  Vec3 normal{0, 1, 0};
  /// How far the sphere's centre travelled before touching.
  float distance = 0;
  Handle<Collider> collider;
  Handle<RigidBody> rigidbody;  // a moving ground's body, or empty
};

/// The seam under the wheel: the physics world by default; tests put a known ground here.
class WheelGroundQuery {
 public:
  virtual ~WheelGroundQuery() = default;
  virtual bool Cast(const WheelCast& cast, WheelGround& out) = 0;
};

class WheelCollider final : public Component {
 public:
  static void Reflect(TypeBuilder<WheelCollider>& t);

  /// Wheel centre at full compression, in the object's local frame.
  Vec3 center{0};
  float radius = 0.5f;
  /// Kilograms (spin inertia 0.5 * mass * radius^2).
  float mass = 20;
  /// Spin damping torque per rad/s.
  float wheelDampingRate = 0.25f;
  /// Suspension travel in metres.
  float suspensionDistance = 0.3f;
  /// Tyre forces act this far above the contact point along the car's up.
  float forceAppPointDistance = 0;
  JointSpring suspensionSpring;
  WheelFrictionCurve forwardFriction;
  WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
  /// Newton-metres; positive drives forward.
  float motorTorque = 0;
  /// Newton-metres, >= 0.
  float brakeTorque = 0;
  /// Degrees about the car's up; positive turns right.
  float steerAngle = 0;
  /// Layers the suspension touches (layer 2 is skipped like ray casts).
  uint32_t layerMask = 0xFFFFFFFBu;

  /// Revolutions per minute of the wheel's spin.
  float rpm() const;
  bool isGrounded() const { return grounded_; }
  /// False when the wheel is in the air.
  bool GetGroundHit(WheelHit& hit) const;
  /// World pose of the visual wheel: centre at the current suspension position, rotation with
  /// steer and spin.
  void GetWorldPose(Vec3& position, Quat& rotation) const;
  /// Metres the wheel centre stood below full compression when the last step measured it
  /// (the full travel in the air); unlike the visual pose it does not follow the body's move since.
  float travel() const { return travel_ < 0 ? std::max(0.0f, suspensionDistance) : travel_; }
  /// The body the wheel pushes (nearest RigidBody on this object or an ancestor).
  RigidBody* attachedRigidbody() const;

  /// Replaces the ground query (nullptr goes back to the physics world).
  void SetGroundQuery(std::shared_ptr<WheelGroundQuery> query) { query_ = std::move(query); }

  /// One suspension and tyre step: called by the physics world before it steps. `wheelsOnBody`
  /// shares the body's mass between its wheels.
  void Simulate(float dt, int wheelsOnBody);

 protected:
  void OnEnable() override;

 private:
  std::shared_ptr<WheelGroundQuery> query_;
  bool grounded_ = false;
  WheelHit hit_;
  float omega_ = 0;      // spin, rad/s
  float spinAngle_ = 0;  // radians, kept in 0..2pi
  float travel_ = -1;    // centre's distance below full compression; < 0 before the first step
  float lastTravel_ = -1;
  Vec3 topAtStep_{0};       // world position of full compression when the travel was measured
  float groundAhead_ = -1;  // in the air: travel at which the ground lies within this step's fall
  Vec3 aheadNormal_{0, 1, 0};
};

template <>
struct FieldTraits<WheelFrictionCurve> {
  static constexpr bool plain = true;
  /// [extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness]
  static bool FromValue(const Value& v, WheelFrictionCurve& out, std::string& err) {
    float f[5];
    if (!ValueToFloats(v, f, 5, err)) return false;
    out = {f[0], f[1], f[2], f[3], f[4]};
    return true;
  }
  static Value ToValue(const WheelFrictionCurve& c) {
    const float f[5] = {c.extremumSlip, c.extremumValue, c.asymptoteSlip, c.asymptoteValue, c.stiffness};
    return FloatsToValue(f, 5);
  }
};

template <>
struct FieldTraits<JointSpring> {
  static constexpr bool plain = true;
  /// [spring, damper, targetPosition]
  static bool FromValue(const Value& v, JointSpring& out, std::string& err) {
    float f[3];
    if (!ValueToFloats(v, f, 3, err)) return false;
    out = {f[0], f[1], f[2]};
    return true;
  }
  static Value ToValue(const JointSpring& s) {
    const float f[3] = {s.spring, s.damper, s.targetPosition};
    return FloatsToValue(f, 3);
  }
};

}  // namespace engine
