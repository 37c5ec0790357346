#pragma once
// One wheel of a vehicle: drives the physics layer's WheelCollider, places and spins the visible
// wheel, scales the tyre grip by the ground it stands on, measures slip and draws skid marks.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/particle_system.h"
#include "vantor/game_hooks.h"

namespace vantor {

class VantorSkidmarks;

/// Tyre grip multipliers by ground kind. The ground collider's object tag is tried first, then
/// its name, then the names of its ancestors; the first one that contains a kind's word (any
/// case: "asphalt"/"road", "grass", "sand", "snow"/"ice", "mud"/"dirt") picks the multiplier.
/// Anything else uses `other`.
struct GroundFriction {
  float asphalt = 1.0f;
  float grass = 0.8f;
  float sand = 0.7f;
  float snow = 0.55f;
  float mud = 0.6f;
  float other = 1.0f;
  /// The multiplier for a ground object described by `words` (tag, then names), any case.
  float ForNames(const std::vector<std::string>& words) const;
};

class VantorWheelCollider : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<VantorWheelCollider>& t);

  /// The physics wheel; looked up on this object when not set.
  engine::Handle<engine::WheelCollider> wheelCollider;
  /// The visible wheel, posed from the physics wheel every frame. Optional.
  engine::Handle<engine::Transform> wheelModel;
  /// Absolute sideways and forward slip of the current ground contact (0 in the air); written in
  /// every physics step.
  float wheelSlipAmountSideways = 0;
  float wheelSlipAmountForward = 0;
  /// The scene's skid-mark drawer, looked up at first activation; may be absent.
  engine::Handle<VantorSkidmarks> skidmarks;

  GroundFriction groundFriction;
  /// The tyre's own grip: multiplies both friction curves' stiffness on every ground.
  float tyreGrip = 1;
  /// Sideways slip above which the wheel leaves a mark.
  float skidSidewaysSlip = 0.25f;
  /// Forward slip (spin or lock) above which the wheel leaves a mark.
  float skidForwardSlip = 0.5f;

  /// Grip scale the car controller sets (the handbrake lowers the rear wheels' sideways grip).
  float sidewaysGripScale = 1;
  float forwardGripScale = 1;
  /// The multiplier of the ground under the wheel in the last physics step.
  float groundGrip() const { return groundGrip_; }
  bool isGrounded() const;

  /// The game's part of this wheel (see game_hooks.h), found at first activation; may be absent.
  VantorWheelHook* hook() const { return hookOwner_ ? hook_ : nullptr; }

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnPhysicsStep() override;
  void OnLateUpdate() override;

 private:
  void ApplyGroundGrip(const engine::WheelHit* hit);
  void SkidStep(const engine::WheelHit* hit);

  engine::WheelFrictionCurve baseForward_, baseSideways_;
  bool haveBase_ = false;
  float groundGrip_ = 1;
  int lastSkid_ = -1;
  float skidGrace_ = 0;      // seconds a mark still runs on, fading, after the slide stops
  float skidIntensity_ = 0;  // of the last sliding point
  // The hook is read only while the component that implements it lives.
  engine::Handle<engine::Component> hookOwner_;
  VantorWheelHook* hook_ = nullptr;
};

/// The scene's skid-mark drawer: one per scene, drawing on the render layer's skid strip on the
/// same object (added when missing).
class VantorSkidmarks : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<VantorSkidmarks>& t);

  /// Continues mark `lastIndex` (-1 starts one) at `position`; returns the index to pass next.
  int AddSkidMark(engine::Vec3 position, engine::Vec3 normal, float intensity, int lastIndex);
  int segmentCount() const;
  void Clear();

 protected:
  void OnCreate() override;

 private:
  engine::SkidStrip* Strip();
  engine::Handle<engine::SkidStrip> strip_;
};

}  // namespace vantor
