// The touch controls: the boost flag and camera button, and the on-screen steering wheel.
#include "vantor/mobile_buttons.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "vantor/cameras.h"

namespace vantor {

using namespace engine;

void VantorMobileButtons::Reflect(TypeBuilder<VantorMobileButtons>& t) {
  using M = VantorMobileButtons;
  t.field("gasButton", &M::gasButton)
      .field("brakeButton", &M::brakeButton)
      .field("leftButton", &M::leftButton)
      .field("rightButton", &M::rightButton)
      .field("steeringWheel", &M::steeringWheel)
      .field("handbrakeButton", &M::handbrakeButton)
      .field("boostButton", &M::boostButton);
  t.operation("ns_true", &M::ns_true);
  t.operation("ns_false", &M::ns_false);
  t.operation("ChangeCamera", &M::ChangeCamera);
}

void VantorMobileButtons::ChangeCamera() {
  if (auto* manager = Engine::Current().FindObjectOfType<VantorCamManager>()) manager->ChangeCamera();
}

// ---- steering wheel ----

void VantorSteeringWheel::Reflect(TypeBuilder<VantorSteeringWheel>& t) {
  using S = VantorSteeringWheel;
  t.field("interactable", &S::interactable)
      .field("maximumSteeringAngle", &S::maximumSteeringAngle)
      .field("wheelReleasedSpeed", &S::wheelReleasedSpeed);
  t.readonly<float>("angle", [](const S& s) { return s.angle(); });
  t.readonly<float>("steerValue", [](const S& s) { return s.steerValue(); });
}

bool VantorSteeringWheel::PointerAngle(Vec2 canvasPos, float& degrees) const {
  auto* rect = GetComponent<UiRect>();
  Vec2 centre = rect ? rect->area().center() : Vec2(0);
  Vec2 d = canvasPos - centre;
  if (glm::dot(d, d) < 1e-4f) return false;  // at the centre the angle means nothing
  // Clockwise from straight up, as a wheel is read.
  degrees = std::atan2(d.x, d.y) * kRadToDeg;
  return true;
}

void VantorSteeringWheel::PointerDown(int pointer, Vec2 canvasPos) {
  Selectable::PointerDown(pointer, canvasPos);
  if (!interactable) return;
  holding_ = true;
  haveAngle_ = PointerAngle(canvasPos, lastPointerAngle_);
}

void VantorSteeringWheel::PointerDrag(int pointer, Vec2 canvasPos) {
  Selectable::PointerDrag(pointer, canvasPos);
  if (!holding_) return;
  if (!haveAngle_) {
    haveAngle_ = PointerAngle(canvasPos, lastPointerAngle_);
    return;
  }
  float a;
  if (!PointerAngle(canvasPos, a)) return;
  float delta = a - lastPointerAngle_;
  // The shorter way round: a pointer crossing straight down does not jump a whole turn.
  if (delta > 180) delta -= 360;
  if (delta < -180) delta += 360;
  lastPointerAngle_ = a;
  float limit = std::max(0.0f, maximumSteeringAngle);
  angle_ = std::clamp(angle_ + delta, -limit, limit);
}

void VantorSteeringWheel::PointerUp(int pointer, Vec2 canvasPos, bool inside) {
  Selectable::PointerUp(pointer, canvasPos, inside);
  holding_ = false;
}

void VantorSteeringWheel::PointerCancel() {
  Selectable::PointerCancel();
  holding_ = false;
}

void VantorSteeringWheel::ScriptClick() {}
void VantorSteeringWheel::ScriptPress() {
  if (!RefusalReason().empty()) return;
  holding_ = true;
  haveAngle_ = false;
}
void VantorSteeringWheel::ScriptRelease() { holding_ = false; }

void VantorSteeringWheel::OnUpdate() {
  if (!holding_) {
    // Springs back to the middle without overshooting.
    float step = std::max(0.0f, wheelReleasedSpeed) * Time::deltaTime();
    angle_ = std::abs(angle_) <= step ? 0.0f : angle_ - (angle_ > 0 ? step : -step);
  }
  // Clockwise on screen is a negative turn about the view axis.
  Quat q = glm::angleAxis(-angle_ * kDegToRad, Vec3(0, 0, 1));
  if (q != transform().localRotation()) transform().SetLocalRotation(q);
}

}  // namespace vantor
