// The car controller: inputs, gearbox, engine, brakes, steering, anti-roll, boost and sound.
#include "vantor/car_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "vantor/mobile_buttons.h"
#include "vantor/wheel.h"

namespace vantor {

using namespace engine;

namespace {

constexpr float kMsToKmh = 3.6f;
// Below this forward speed (m/s) the brake pedal selects reverse and the gas pedal forward.
constexpr float kDirectionChangeSpeed = 0.6f;
// The drive fades out over this many km/h below the speed limit.
constexpr float kSpeedFade = 10;
// Engine speed a slipping clutch holds at full throttle above idle when the wheels are slow.
constexpr float kLaunchRPM = 1900;

// Inputs may come from scripts and scene data: anything that is not a number reads as released.
float Sane(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }

float HeldValue(const Handle<HoldButton>& b) {
  HoldButton* p = b.get();
  return p && p->pressed() ? 1.0f : 0.0f;
}

}  // namespace

void VantorCarControllerV2::Reflect(TypeBuilder<VantorCarControllerV2>& t) {
  using C = VantorCarControllerV2;
  t.field("frontLeftWheel", &C::frontLeftWheel)
      .field("frontRightWheel", &C::frontRightWheel)
      .field("rearLeftWheel", &C::rearLeftWheel)
      .field("rearRightWheel", &C::rearRightWheel)
      .field("driveType", &C::driveType)
      .field("torqueCurve", &C::torqueCurve)
      .field("torqueScale", &C::torqueScale)
      .field("minEngineRPM", &C::minEngineRPM)
      .field("maxEngineRPM", &C::maxEngineRPM)
      .field("gearRatios", &C::gearRatios)
      .field("reverseGearRatio", &C::reverseGearRatio)
      .field("finalDriveRatio", &C::finalDriveRatio)
      .field("gearShiftUpRPM", &C::gearShiftUpRPM)
      .field("gearShiftDownRPM", &C::gearShiftDownRPM)
      .field("gearShiftingDelay", &C::gearShiftingDelay)
      .field("maxspeed", &C::maxspeed)
      .field("maxReverseSpeed", &C::maxReverseSpeed)
      .field("brakeTorque", &C::brakeTorque)
      .field("handbrakeTorque", &C::handbrakeTorque)
      .field("handbrakeGrip", &C::handbrakeGrip)
      .field("rollingResistance", &C::rollingResistance)
      .field("engineBrakeTorque", &C::engineBrakeTorque)
      .field("absGripShare", &C::absGripShare)
      .field("steerAngle", &C::steerAngle)
      .field("highspeedsteerAngle", &C::highspeedsteerAngle)
      .field("highspeedsteerAngleAtspeed", &C::highspeedsteerAngleAtspeed)
      .field("steeringSpeed", &C::steeringSpeed)
      .field("steerSensitivity", &C::steerSensitivity)
      .field("antiRoll", &C::antiRoll)
      .field("centerOfMass", &C::centerOfMass)
      .field("angularDrag", &C::angularDrag)
      .field("dragCoefficient", &C::dragCoefficient)
      .field("engineSoundSource", &C::engineSoundSource)
      .field("minEngineSoundPitch", &C::minEngineSoundPitch)
      .field("maxEngineSoundPitch", &C::maxEngineSoundPitch)
      .field("minEngineSoundVolume", &C::minEngineSoundVolume)
      .field("maxEngineSoundVolume", &C::maxEngineSoundVolume)
      .field("canControl", &C::canControl)
      .field("steeringWheelControl", &C::steeringWheelControl)
      .field("useAccelerometerForSteer", &C::useAccelerometerForSteer)
      .field("accelerometerSensitivity", &C::accelerometerSensitivity)
      .field("mobileController", &C::mobileController)
      .field("gasInput", &C::gasInput)
      .field("brakeInput", &C::brakeInput)
      .field("steerInput", &C::steerInput)
      .field("handbrakeInput", &C::handbrakeInput)
      .field("speed", &C::speed)
      .field("engineRPM", &C::engineRPM)
      .field("currentGear", &C::currentGear)
      .field("r", &C::r);
  t.readonly<bool>("changingGear", [](const C& c) { return c.changingGear(); });
}

void VantorCarControllerV2::OnCreate() {
  body_ = GetComponent<RigidBody>();
  if (!engineSoundSource) {
    engineSoundSource = GetComponent<AudioSource>();
    if (!engineSoundSource) {
      AudioSource* a = Engine::Current().AddComponent<AudioSource>(object());
      a->loop = true;
      a->playOnAwake = false;
      a->spatialBlend = 1;
      a->minDistance = 5;
      a->clip = Assets::Load<AudioClip>("synth:engine_loop");
      engineSoundSource = a;
    }
  }
}

void VantorCarControllerV2::OnStart() {
  if (!body_) body_ = GetComponent<RigidBody>();
  if (RigidBody* b = body_.get()) {
    b->SetCenterOfMass(centerOfMass);
    b->SetNeverSleeps(true);
  } else {
    Log::Line("VantorCarControllerV2 on " + object().name + " has no RigidBody");
  }
  r = body_.get();
  if (gearRatios.empty()) Log::Line("VantorCarControllerV2 on " + object().name + " has no gears; it will not drive");

  // Wheels not set in the scene are found below by where they sit.
  if (!frontLeftWheel || !frontRightWheel || !rearLeftWheel || !rearRightWheel) {
    for (VantorWheelCollider* w : object().GetComponentsInChildren<VantorWheelCollider>(true)) {
      Vec3 local = transform().InverseTransformPoint(w->transform().position());
      Handle<VantorWheelCollider>& slot = local.z >= 0 ? (local.x < 0 ? frontLeftWheel : frontRightWheel)
                                                       : (local.x < 0 ? rearLeftWheel : rearRightWheel);
      if (!slot) slot = w;
    }
  }
  if (mobileController) WireTouchControls();
  if (AudioSource* a = engineSoundSource.get(); a && a->clip && !a->isPlaying()) a->Play();
}

void VantorCarControllerV2::WireTouchControls() {
  auto* buttons = Engine::Current().FindObjectOfType<VantorMobileButtons>(true);
  if (!buttons) return;
  auto hold = [](const Handle<SceneObject>& o) -> HoldButton* {
    SceneObject* so = o.get();
    return so ? so->GetComponent<HoldButton>() : nullptr;
  };
  gasButton_ = hold(buttons->gasButton);
  brakeButton_ = hold(buttons->brakeButton);
  leftButton_ = hold(buttons->leftButton);
  rightButton_ = hold(buttons->rightButton);
  handbrakeButton_ = hold(buttons->handbrakeButton);
  if (SceneObject* sw = buttons->steeringWheel.get()) steeringWheel_ = sw->GetComponent<VantorSteeringWheel>();
  steeringWheelObject_ = buttons->steeringWheel;
  leftObject_ = buttons->leftButton;
  rightObject_ = buttons->rightButton;
  shownSteering_ = -1;
  // A boost control without scene bindings is wired here; one with bindings calls ns_true and
  // ns_false itself.
  if (HoldButton* boost = hold(buttons->boostButton);
      boost && boost->onPress.empty() && boost->onRelease.empty() && !boost->onChanged)
    boost->onChanged = [](bool pressed) { VantorMobileButtons::nos = pressed; };
}

void VantorCarControllerV2::ReadInputs() {
  if (!canControl) {
    gasInput = brakeInput = steerInput = handbrakeInput = 0;
    return;
  }
  float vertical = std::clamp(Input::GetAxis("Vertical"), -1.0f, 1.0f);
  float horizontal = std::clamp(Input::GetAxis("Horizontal"), -1.0f, 1.0f);

  gasInput = std::max(std::max(vertical, 0.0f), HeldValue(gasButton_));
  brakeInput = std::max(std::max(-vertical, 0.0f), HeldValue(brakeButton_));

  float touchSteer = 0;
  if (steeringWheelControl) {
    if (VantorSteeringWheel* sw = steeringWheel_.get()) touchSteer = sw->steerValue();
  } else {
    touchSteer = HeldValue(rightButton_) - HeldValue(leftButton_);
  }
  steerInput = touchSteer != 0 ? touchSteer : horizontal;
  if (useAccelerometerForSteer)
    steerInput = std::clamp(Input::acceleration().x * accelerometerSensitivity, -1.0f, 1.0f);
  steerInput = std::clamp(steerInput, -1.0f, 1.0f);

  bool handbrake = Input::GetKey("Space") || Input::GetButton("Jump") || HeldValue(handbrakeButton_) > 0;
  handbrakeInput = handbrake ? 1.0f : 0.0f;

  // The keyboard's boost key behaves like the boost control: held is on.
  if (Input::GetKeyDown("LeftShift")) VantorMobileButtons::nos = true;
  if (Input::GetKeyUp("LeftShift")) VantorMobileButtons::nos = false;
}

void VantorCarControllerV2::UpdateBoostVisual() {
  RigidBody* pushed = r.get();
  SceneObject& vehicle = pushed ? pushed->object() : object();
  if (vehicle.childCount() < 2) return;
  SceneObject* boost = vehicle.child(1);
  if (boost && boost->activeSelf() != VantorMobileButtons::nos) boost->SetActive(VantorMobileButtons::nos);
}

void VantorCarControllerV2::ShowTouchSteering() {
  // Only the touch control the car steers from is on screen: a hidden wheel cannot be turned,
  // and buttons the controller does not read must not look as if they steered.
  int want = steeringWheelControl ? 1 : 0;
  if (want == shownSteering_) return;
  shownSteering_ = want;
  auto show = [](const Handle<SceneObject>& o, bool on) {
    if (SceneObject* so = o.get(); so && so->activeSelf() != on) so->SetActive(on);
  };
  show(steeringWheelObject_, steeringWheelControl);
  show(leftObject_, !steeringWheelControl);
  show(rightObject_, !steeringWheelControl);
}

RigidBody* VantorCarControllerV2::BoostBody() const {
  if (auto* t = GetComponent<VantorBoostTarget>()) return t->BoostBody();
  return body_.get();
}

void VantorCarControllerV2::OnUpdate() {
  if (canControl) r = BoostBody();
  if (mobileController) ShowTouchSteering();
  ReadInputs();
  if (VantorMobileButtons::nos) gasInput = 1;
  UpdateBoostVisual();
  UpdateSound();
}

void VantorCarControllerV2::OnDisable() {
  // A switched-off controller leaves the wheels free: no drive, no brake.
  for (const auto* h : {&frontLeftWheel, &frontRightWheel, &rearLeftWheel, &rearRightWheel})
    if (VantorWheelCollider* vw = h->get())
      if (WheelCollider* w = vw->wheelCollider.get()) w->motorTorque = 0, w->brakeTorque = 0;
}

float VantorCarControllerV2::EngineTorqueAt(float rpm) const {
  auto curve = [&]() -> float {
    if (torqueCurve.empty()) return 0;
    if (rpm <= torqueCurve.front().x) return torqueCurve.front().y;
    for (size_t i = 1; i < torqueCurve.size(); ++i) {
      const Vec2& a = torqueCurve[i - 1];
      const Vec2& b = torqueCurve[i];
      if (rpm <= b.x) return b.x > a.x ? a.y + (b.y - a.y) * (rpm - a.x) / (b.x - a.x) : b.y;
    }
    return torqueCurve.back().y;
  };
  return curve() * torqueScale;
}

float VantorCarControllerV2::CurrentRatio() const {
  if (currentGear < 0) return -reverseGearRatio * finalDriveRatio;
  if (gearRatios.empty()) return 0;
  size_t g = size_t(std::clamp(currentGear, 1, int(gearRatios.size()))) - 1;
  return gearRatios[g] * finalDriveRatio;
}

void VantorCarControllerV2::OnPhysicsStep() {
  RigidBody* b = body_.get();
  if (!b) return;
  const float dt = Time::fixedDeltaTime();

  // Input handling: the state this step starts from, and the steering wheel's travel.
  Vec3 v = b->velocity();
  speed = glm::length(v) * kMsToKmh;
  forwardSpeed_ = glm::dot(v, transform().forward());
  const float sensitivity = std::isfinite(steerSensitivity) ? std::clamp(steerSensitivity, 0.1f, 3.0f) : 1.0f;
  float steerStep = std::max(0.0f, steeringSpeed) * sensitivity * dt;
  steerSmoothed_ += std::clamp(Sane(steerInput, -1, 1) - steerSmoothed_, -steerStep, steerStep);

  // Boost: read in every step, so a press and release between two steps leave no trace.
  if (VantorMobileButtons::nos)
    if (RigidBody* pushed = r.get()) pushed->AddRelativeForce(Vec3(0, 0, kBoostImpulse), ForceMode::Impulse);

  EngineStep(dt);
  b->SetAngularDrag(angularDrag);
  // Air drag from the velocity this step started with.
  b->AddForce(-v * glm::length(v) * std::max(0.0f, dragCoefficient));
}

void VantorCarControllerV2::EngineStep(float dt) {
  VantorWheelCollider* wheels[4] = {frontLeftWheel.get(), frontRightWheel.get(), rearLeftWheel.get(),
                                    rearRightWheel.get()};
  auto driven = [&](int i) {
    switch (driveType) {
      case DriveType::FrontWheel: return i < 2;
      case DriveType::RearWheel: return i >= 2;
      default: return true;
    }
  };

  gasInput = Sane(gasInput, 0, 1);
  brakeInput = Sane(brakeInput, 0, 1);
  handbrakeInput = Sane(handbrakeInput, 0, 1);
  steerInput = Sane(steerInput, -1, 1);
  // A gear set from outside is brought back into the box's range (-1 reverse, 1..count).
  const int gears = int(gearRatios.size());
  if (currentGear < 0) currentGear = -1;
  else currentGear = std::clamp(currentGear, 1, std::max(1, gears));

  // Pedals to drive and brake: the brake pedal reverses once the car stands, the gas pedal
  // brakes a reversing car before it drives forward.
  float throttle = 0, brake = 0;
  if (currentGear < 0) {
    if (gasInput > 0) {
      if (forwardSpeed_ < -kDirectionChangeSpeed) brake = gasInput;
      else currentGear = 1;
    }
    if (currentGear < 0) throttle = brakeInput;
  } else if (brakeInput > 0) {
    if (forwardSpeed_ > kDirectionChangeSpeed) brake = brakeInput;
    else if (gasInput <= 0) currentGear = -1, throttle = brakeInput;
  }
  if (currentGear > 0) throttle = std::max(throttle, gasInput);
  throttle = std::clamp(throttle, 0.0f, 1.0f);
  brake = std::clamp(brake, 0.0f, 1.0f);

  float wheelRpm = 0;
  int drivenCount = 0;
  for (int i = 0; i < 4; ++i)
    if (wheels[i] && driven(i))
      if (WheelCollider* w = wheels[i]->wheelCollider.get()) wheelRpm += std::abs(w->rpm()), ++drivenCount;
  if (drivenCount > 0) wheelRpm /= float(drivenCount);

  // Automatic gearbox on the wheels' speed.
  float ratio = CurrentRatio();
  float wheelEngineRpm = wheelRpm * std::abs(ratio);
  shiftTimer_ = std::max(0.0f, shiftTimer_ - dt);
  if (currentGear > 0 && shiftTimer_ <= 0) {
    if (wheelEngineRpm > gearShiftUpRPM && currentGear < gears) {
      ++currentGear;
      shiftTimer_ = gearShiftingDelay;
    } else if (wheelEngineRpm < gearShiftDownRPM && currentGear > 1) {
      --currentGear;
      shiftTimer_ = gearShiftingDelay;
    }
    currentGear = std::clamp(currentGear, 1, std::max(1, gears));
    ratio = CurrentRatio();
    wheelEngineRpm = wheelRpm * std::abs(ratio);
  }

  // A slipping clutch keeps the engine on its torque at launch.
  float rpm = std::max(wheelEngineRpm, minEngineRPM + throttle * (kLaunchRPM - minEngineRPM));
  rpm = std::clamp(rpm, minEngineRPM, std::max(minEngineRPM, maxEngineRPM));
  engineRPM += (rpm - engineRPM) * std::min(1.0f, 12.0f * dt);

  float limit = currentGear < 0 ? maxReverseSpeed : maxspeed;
  float fade = std::clamp((limit - speed) / kSpeedFade, 0.0f, 1.0f);
  float limiter = wheelEngineRpm >= maxEngineRPM ? 0.0f : 1.0f;
  float total = changingGear() ? 0.0f : EngineTorqueAt(rpm) * throttle * ratio * fade * limiter;
  float perWheel = drivenCount > 0 ? total / float(drivenCount) : 0.0f;

  float steerLimit = highspeedsteerAngleAtspeed > 0
                         ? steerAngle + (highspeedsteerAngle - steerAngle) *
                                            std::clamp(speed / highspeedsteerAngleAtspeed, 0.0f, 1.0f)
                         : steerAngle;
  bool coasting = throttle < 0.05f && brake < 0.05f;
  // Engine braking shared by the driven wheels: the engine turns with the wheels through the gear.
  float engineBrake = 0;
  if (coasting && !changingGear() && drivenCount > 0 && maxEngineRPM > 0) {
    float crank = std::max(0.0f, engineBrakeTorque) * std::clamp(wheelEngineRpm / maxEngineRPM, 0.0f, 1.0f);
    engineBrake = crank * std::abs(ratio) / float(drivenCount);
  }

  for (int i = 0; i < 4; ++i) {
    if (!wheels[i]) continue;
    WheelCollider* w = wheels[i]->wheelCollider.get();
    if (!w) continue;
    bool rear = i >= 2;
    w->motorTorque = driven(i) ? perWheel : 0.0f;

    float torque = brakeTorque * brake;
    // Anti-lock: the pedal never asks more of a wheel than its tyre holds at the load it carries.
    WheelHit hit;
    bool onGround = w->GetGroundHit(hit);
    if (brake > 0 && onGround) {
      float grip = std::max(0.0f, w->forwardFriction.extremumValue * w->forwardFriction.stiffness);
      torque = std::min(torque, absGripShare * grip * hit.force * w->radius);
    }
    // Rolling out: with the throttle open the engine's torque curve already accounts for what
    // the tyres cost, so the car's pull and top speed are the same with or without it.
    if (coasting && onGround) torque += std::max(0.0f, rollingResistance) * hit.force * w->radius;
    if (driven(i)) torque += engineBrake;
    if (rear && handbrakeInput > 0) torque = std::max(torque, handbrakeTorque * handbrakeInput);
    w->brakeTorque = std::max(0.0f, torque);

    if (!rear) w->steerAngle = steerSmoothed_ * steerLimit;
    wheels[i]->sidewaysGripScale = rear ? 1.0f + (handbrakeGrip - 1.0f) * std::clamp(handbrakeInput, 0.0f, 1.0f) : 1.0f;
  }
  AntiRoll(wheels[0], wheels[1]);
  AntiRoll(wheels[2], wheels[3]);
}

void VantorCarControllerV2::AntiRoll(VantorWheelCollider* left, VantorWheelCollider* right) {
  RigidBody* b = body_.get();
  if (!b || !left || !right || antiRoll <= 0) return;
  WheelCollider* wl = left->wheelCollider.get();
  WheelCollider* wr = right->wheelCollider.get();
  if (!wl || !wr) return;
  Vec3 up = transform().up();
  // Compression 1 at full bump, 0 at full droop (or in the air), as the wheel's last step found it.
  auto compression = [&](WheelCollider* w, Vec3& at) {
    at = w->transform().TransformPoint(w->center) - up * w->travel();
    if (!w->isGrounded() || w->suspensionDistance <= 0) return 0.0f;
    return 1.0f - std::clamp(w->travel() / w->suspensionDistance, 0.0f, 1.0f);
  };
  Vec3 pl, pr;
  float cl = compression(wl, pl), cr = compression(wr, pr);
  float force = (cl - cr) * antiRoll;
  if (wl->isGrounded()) b->AddForceAtPosition(up * force, pl);
  if (wr->isGrounded()) b->AddForceAtPosition(up * -force, pr);
}

void VantorCarControllerV2::UpdateSound() {
  AudioSource* a = engineSoundSource.get();
  if (!a) return;
  float span = std::max(1.0f, maxEngineRPM - minEngineRPM);
  float t = std::clamp((engineRPM - minEngineRPM) / span, 0.0f, 1.0f);
  a->pitch = minEngineSoundPitch + (maxEngineSoundPitch - minEngineSoundPitch) * t;
  a->volume = minEngineSoundVolume + (maxEngineSoundVolume - minEngineSoundVolume) * std::clamp(gasInput, 0.0f, 1.0f);
}

}  // namespace vantor
