#pragma once
// The gameplay screen's touch controls: pedal, steering and boost references for the car
// controller, the boost flag, the camera button, and the on-screen steering wheel control.
#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/ui/ui.h"

namespace vantor {

class VantorMobileButtons : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<VantorMobileButtons>& t);

  /// The touch controls, set in the scene. Pedals and buttons are hold controls (HoldButton);
  /// the steering wheel carries a VantorSteeringWheel. The car controller wires itself to them.
  engine::Handle<engine::SceneObject> gasButton, brakeButton, leftButton, rightButton, steeringWheel, handbrakeButton,
      boostButton;

  /// Boost flag for the whole program: not tied to an instance, survives scene changes. Read by
  /// the car controller in every frame and physics step; only ns_true and ns_false change it.
  static inline bool nos = false;

  void ns_true() { nos = true; }
  void ns_false() { nos = false; }
  /// Advances the scene's camera manager to its next view; nothing without one.
  void ChangeCamera();
};

/// An on-screen steering wheel: turns with the pointer that holds it (by the angle the pointer
/// sweeps around the wheel's centre) and springs back to the middle when released.
class VantorSteeringWheel : public engine::Selectable {
 public:
  static void Reflect(engine::TypeBuilder<VantorSteeringWheel>& t);

  /// Degrees of wheel rotation for full lock either way.
  float maximumSteeringAngle = 200;
  /// Degrees per second back to the middle once released.
  float wheelReleasedSpeed = 400;

  /// Degrees, positive clockwise (steering right).
  float angle() const { return angle_; }
  /// -1 (full left) .. 1 (full right).
  float steerValue() const { return maximumSteeringAngle > 0 ? angle_ / maximumSteeringAngle : 0; }

  void PointerDown(int pointer, engine::Vec2 canvasPos) override;
  void PointerDrag(int pointer, engine::Vec2 canvasPos) override;
  void PointerUp(int pointer, engine::Vec2 canvasPos, bool inside) override;
  void PointerCancel() override;
  void ScriptClick() override;
  void ScriptPress() override;
  void ScriptRelease() override;

 protected:
  void OnUpdate() override;

 private:
  bool PointerAngle(engine::Vec2 canvasPos, float& degrees) const;
  float angle_ = 0;
  float lastPointerAngle_ = 0;
  bool holding_ = false;
  bool haveAngle_ = false;
};

}  // namespace vantor
