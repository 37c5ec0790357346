#pragma once
// A destructible box: standing still until the player's vehicle hits it at 3 m/s or more, then
// knocked away and burst 1.5 s of game time later, adding one to the vehicle's destruction count.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class RigidBody;
}
class SUVStatePattern;

class BoxScript : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<BoxScript>& t);

  static constexpr float kMinHitSpeed = 3;    // m/s of the vehicle's body
  static constexpr float kPushFactor = 500;   // newtons per metre between the two positions
  static constexpr float kBurstDelay = 1.5f;  // seconds of game time

  /// A contact with `other` (the other rigid body's object, or the collider's without one).
  /// The vehicle's speed is the larger of its body's speed now and `contactSpeed`, its speed
  /// when the contact began: a box that stands still stops the vehicle dead within the step
  /// that found the contact, so the speed after that step alone would never pass the threshold.
  void Hit(engine::SceneObject& other, float contactSpeed = 0);

 protected:
  void OnStart() override;
  void OnPhysicsStep() override;
  void OnCollisionBegin(const engine::Collision& c) override;

 private:
  engine::Routine Explode();
  engine::Handle<SUVStatePattern> suvState;
  engine::Handle<engine::RigidBody> boxRigid;
  engine::Vec3 preStepVelocity_{0};  // the box's own velocity before the current step
  bool burst_ = false;               // two hits in one step wake two routines in one frame
};
