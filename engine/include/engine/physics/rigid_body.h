#pragma once
// A simulated body. Its shape is every collider on its object and on children that have no
// nearer RigidBody of their own. Positions are the object's (not the centre of mass) unless a
// name says otherwise.
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

template <class C>
class TypeBuilder;
struct BodyEntry;

enum class ForceMode {
  Force = 0,           // newtons, applied over the next step
  Acceleration = 1,    // m/s^2, applied over the next step whatever the mass
  Impulse = 2,         // N*s, changes the velocity at once
  VelocityChange = 3,  // m/s, changes the velocity at once whatever the mass
};

class RigidBody final : public Component {
 public:
  static void Reflect(TypeBuilder<RigidBody>& t);
  ~RigidBody() override;

  /// Kilograms; values below 1e-7 are raised to it.
  float mass() const { return mass_; }
  void SetMass(float kg);
  /// Linear drag: each step, before integration, velocity *= 1 / (1 + drag * dt). 0 = none.
  float drag() const { return drag_; }
  void SetDrag(float drag) { drag_ = drag < 0 ? 0 : drag; }
  /// The same rule for the angular velocity. Usually 0.05.
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag) { angularDrag_ = drag < 0 ? 0 : drag; }

  /// Kinematic bodies follow their Transform (or MovePosition/MoveRotation), push dynamic bodies
  /// and ignore forces. Switching back to dynamic makes the body fall and take forces again.
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);

  /// World-axis linear velocity (m/s) of the centre of mass.
  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  /// World-axis angular velocity (rad/s).
  Vec3 angularVelocity() const;
  void SetAngularVelocity(Vec3 w);

  /// Rotation about the world X / Y / Z axis is frozen.
  bool freezeRotationX() const { return freeze_[0]; }
  bool freezeRotationY() const { return freeze_[1]; }
  bool freezeRotationZ() const { return freeze_[2]; }
  void SetFreezeRotation(bool x, bool y, bool z);

  /// Centre of mass in the object's local frame. Computed from the colliders (volume weighted)
  /// until it is set; ResetCenterOfMass goes back to the computed one.
  Vec3 centerOfMass() const;
  void SetCenterOfMass(Vec3 local);
  void ResetCenterOfMass();
  /// Centre of mass in world space.
  Vec3 worldCenterOfMass() const;

  // Forces. Kinematic bodies ignore them; any force wakes the body.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// `force` along the body's own axes.
  void AddRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// A force at a world point: adds the torque (point - centre of mass) x force.
  void AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  /// A push away from `center` that falls off linearly from `strength` at the centre to 0 at
  /// `radius`, measured to the closest point of the body's colliders and applied there.
  /// `upwardsModifier` moves the apparent centre that many metres down (lifts bodies).
  /// Nothing happens to a body whose colliders are all outside the radius.
  void AddExplosionForce(float strength, Vec3 center, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  /// Velocity of the body at a world point (m/s).
  Vec3 GetPointVelocity(Vec3 worldPoint) const;

  /// World pose of the object as the physics world has it.
  Vec3 position() const;
  Quat rotation() const;
  /// Kinematic: moves there during the next step (pushing what is in the way). Dynamic: puts the
  /// body there before the next step.
  void MovePosition(Vec3 worldPosition);
  void MoveRotation(Quat worldRotation);

  /// Whether a solid (non-trigger) collider of this body touched another solid collider at the
  /// end of the last physics step. Wheel colliders are rays, not colliders: they never count.
  bool IsTouching() const;

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();
  /// Bodies that must never sleep (vehicles). Wheel colliders set this on their body.
  bool neverSleeps() const { return neverSleeps_; }
  void SetNeverSleeps(bool never);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend struct PhysicsWorldImpl;
  BodyEntry* LiveEntry() const;

  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool isKinematic_ = false;
  bool useGravity_ = true;
  bool freeze_[3] = {false, false, false};
  bool neverSleeps_ = false;
  bool comSet_ = false;
  Vec3 com_{0};
  // Kept while the body is not in a world; handed to it when it joins.
  Vec3 velocity_{0};
  Vec3 angularVelocity_{0};
  std::shared_ptr<BodyEntry> entry_;
};

}  // namespace engine
