// The chase camera, its per-vehicle configuration, the orbit view and the mount points.
#include "vantor/cameras.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "vantor/car_controller.h"

namespace vantor {

using namespace engine;

// Moves the chase and orbit cameras and applies a vehicle's chase settings. The chase camera
// trails the car in the late update with damped yaw and height, and widens its field of view with
// speed; the configuration component overwrites its distance and height when enabled. The orbit
// camera turns around its target in physics steps through PlaceOrbit, which pitches first and then
// yaws about world up, so the view never rolls, and backs off along its own view axis.
void PlaceOrbit(Transform& camera, Vec3 target, float pitch, float yaw, float distance) {
  Quat rotation = glm::angleAxis(yaw * kDegToRad, Vec3(0, 1, 0)) * glm::angleAxis(pitch * kDegToRad, Vec3(1, 0, 0));
  camera.SetPositionAndRotation(target + rotation * Vec3(0, 0, -distance), rotation);
}

// ---- chase camera ----

void VantorCarCamera::Reflect(TypeBuilder<VantorCarCamera>& t) {
  using C = VantorCarCamera;
  t.field("playerCar", &C::playerCar)
      .field("playerRigid", &C::playerRigid)
      .field("cam", &C::cam)
      .field("playerTarget", &C::playerTarget)
      .field("distance", &C::distance)
      .field("height", &C::height)
      .field("heightDamping", &C::heightDamping)
      .field("rotationDamping", &C::rotationDamping)
      .field("lookAtHeight", &C::lookAtHeight)
      .field("minimumFOV", &C::minimumFOV)
      .field("fovPerKmh", &C::fovPerKmh)
      .field("maximumFOV", &C::maximumFOV);
}

// A set playerTarget wins over the spawned object; with neither, the previous car is kept.
// Clearing placed_ makes the next late update snap to the new car instead of gliding across the
// scene.
void VantorCarCamera::OnPlayerSpawned(SceneObject* player) {
  if (!playerTarget) {
    if (player) playerCar = &player->transform();
  } else {
    playerCar = &playerTarget->transform();
  }
  Transform* car = playerCar.get();
  playerRigid = car ? car->object().GetComponent<RigidBody>() : nullptr;
  cam = GetComponentInChildren<Camera>(true);
  if (auto* manager = GetComponent<VantorCamManager>()) manager->target = car;
  placed_ = false;
}

void VantorCarCamera::OnStart() {
  if (!cam) cam = GetComponentInChildren<Camera>(true);
  if (VantorCarControllerV2* c = playerTarget.get()) {
    playerCar = &c->transform();
    playerRigid = c->GetComponent<RigidBody>();
  }
}

void VantorCarCamera::OnLateUpdate() {
  Transform* car = playerCar.get();
  if (!car) return;
  Vec3 carPos = car->position();
  Vec3 fwd = car->forward();
  // Yaw is measured from +Z towards +X, so a car facing +X gives 90 degrees.
  float wantedYaw = std::atan2(fwd.x, fwd.z) * kRadToDeg;
  float wantedHeight = carPos.y + height;
  float dt = Time::deltaTime();
  if (!placed_) {
    currentYaw_ = wantedYaw;
    currentHeight_ = wantedHeight;
    placed_ = true;
  } else {
    // Takes the short way round: from 350 to 10 the sum is -160, which wraps to 200 and leaves 20
    // rather than -340.
    float diff = WrapDegrees(wantedYaw - currentYaw_ + 180) - 180;
    // The share is capped at 1 so a long frame cannot overshoot. Damping 3 at 0.02 s closes 6% of
    // the gap.
    currentYaw_ += diff * std::min(1.0f, std::max(0.0f, rotationDamping) * dt);
    currentHeight_ += (wantedHeight - currentHeight_) * std::min(1.0f, std::max(0.0f, heightDamping) * dt);
  }
  Vec3 back = glm::angleAxis(currentYaw_ * kDegToRad, Vec3(0, 1, 0)) * Vec3(0, 0, -1);
  Vec3 pos = carPos + back * distance;
  // Replaces the car's own height with the damped one, so bumps reach the camera softened.
  pos.y = currentHeight_;
  transform().SetPosition(pos);
  transform().LookAt(carPos + Vec3(0, lookAtHeight, 0));

  if (Camera* c = cam.get()) {
    float kmh = 0;
    if (RigidBody* b = playerRigid.get()) kmh = glm::length(b->velocity()) * 3.6f;
    // At 20 m/s (72 km/h), a minimum of 50 and 0.1 per km/h give 57.2 degrees. The inner max keeps
    // the upper bound from falling below the lower, which std::clamp does not allow.
    c->fieldOfView = std::clamp(minimumFOV + kmh * fovPerKmh, minimumFOV, std::max(minimumFOV, maximumFOV));
  }
}

// ---- camera configuration ----

void VantorCarCameraConfig::Reflect(TypeBuilder<VantorCarCameraConfig>& t) {
  t.field("distance", &VantorCarCameraConfig::distance).field("height", &VantorCarCameraConfig::height);
}

void VantorCarCameraConfig::OnEnable() {
  // The chase camera may be switched off by the camera manager; it is still the one to set.
  if (auto* chase = Engine::Current().FindObjectOfType<VantorCarCamera>(true)) {
    chase->distance = distance;
    chase->height = height;
  }
}

// ---- orbit ----

void VantorCameraOrbit::Reflect(TypeBuilder<VantorCameraOrbit>& t) {
  using O = VantorCameraOrbit;
  t.field("target", &O::target)
      .field("distance", &O::distance)
      .field("yMinLimit", &O::yMinLimit)
      .field("yMaxLimit", &O::yMaxLimit);
  t.readonly<float>("x", [](const O& o) { return o.yaw(); });
  t.readonly<float>("y", [](const O& o) { return o.pitch(); });
}

// Removes at most one full turn before clamping: 370 becomes 10, but 800 becomes 440 and then
// meets the limit.
float VantorCameraOrbit::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return std::clamp(angle, min, std::max(min, max));
}

void VantorCameraOrbit::OnStart() {
  Vec3 e = transform().eulerAngles();
  // x_ holds the yaw and y_ the pitch, crosswise to the Euler axes they come from.
  x_ = e.y;
  y_ = e.x;
  if (auto* body = GetComponent<RigidBody>()) body->SetFreezeRotation(true, true, true);
}

void VantorCameraOrbit::OnPhysicsStep() {
  Transform* t = target.get();
  if (!t) return;
  // A fixed amount per physics step, so a full turn takes 1800 steps whatever the frame rate.
  x_ += 0.2f;
  y_ = ClampAngle(y_, yMinLimit, yMaxLimit);
  PlaceOrbit(transform(), t->position(), y_, x_, distance);
}

}  // namespace vantor
