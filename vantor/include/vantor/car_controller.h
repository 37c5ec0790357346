#pragma once
// The car controller: engine with a torque curve, automatic gearbox with reverse, throttle,
// brake, steering and handbrake, anti-roll bars, speed in km/h and the engine sound. Input comes
// from the keyboard, a gamepad (through the input axes) and the touch controls alike.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/physics/rigid_body.h"

namespace engine {
class AudioSource;
class HoldButton;
}  // namespace engine

namespace vantor {

class VantorWheelCollider;
class VantorMobileButtons;
class VantorSteeringWheel;

class VantorCarControllerV2 : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<VantorCarControllerV2>& t);

  enum class DriveType { FrontWheel = 0, RearWheel = 1, AllWheel = 2 };

  // ---- wheels ----
  engine::Handle<VantorWheelCollider> frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel;
  DriveType driveType = DriveType::AllWheel;

  // ---- engine and gearbox ----
  /// (rpm, newton-metres) points, linearly interpolated; flat beyond the ends.
  std::vector<engine::Vec2> torqueCurve{{800, 180}, {2500, 265}, {4200, 295}, {5600, 265}, {6500, 215}};
  /// Multiplies every torque of the curve: a stronger engine of the same character.
  float torqueScale = 1;
  float minEngineRPM = 800;
  float maxEngineRPM = 6500;
  /// Forward gears, first to last, and the reverse gear (positive numbers).
  std::vector<float> gearRatios{3.4f, 2.1f, 1.45f, 1.1f, 0.87f};
  float reverseGearRatio = 3.2f;
  float finalDriveRatio = 3.7f;
  float gearShiftUpRPM = 5800;
  float gearShiftDownRPM = 2600;
  /// Seconds without drive while a gear changes.
  float gearShiftingDelay = 0.2f;
  /// km/h: the drive fades out over the last 10 km/h below this.
  float maxspeed = 150;
  /// km/h: the top speed in reverse.
  float maxReverseSpeed = 40;

  // ---- brakes ----
  /// Newton-metres per wheel at full brake.
  float brakeTorque = 2200;
  /// Newton-metres on the rear wheels while the handbrake is pulled.
  float handbrakeTorque = 4000;
  /// Rear sideways grip while the handbrake is pulled (fraction of normal).
  float handbrakeGrip = 0.45f;
  /// Rolling resistance with the throttle released: a brake on every wheel on the ground of this
  /// share of the load it carries (times its radius).
  float rollingResistance = 0.015f;
  /// Engine braking: with the throttle released in gear, the engine holds back with this many
  /// newton-metres at `maxEngineRPM`, in proportion to its speed, through the gear to the driven
  /// wheels. It fades out below `minEngineRPM`, so a car in first still creeps to a stop.
  float engineBrakeTorque = 180;
  /// Anti-lock: a braked wheel gets at most this share of the torque its tyre holds at its load.
  float absGripShare = 0.95f;

  // ---- steering ----
  /// Degrees at standstill, degrees at `highSpeedSteerAngleAtSpeed` km/h and beyond.
  float steerAngle = 34;
  float highspeedsteerAngle = 9;
  float highspeedsteerAngleAtspeed = 120;
  /// Steering input change per second.
  float steeringSpeed = 4;
  /// The player's steering sensitivity: scales `steeringSpeed` (0.5 slow, 1 as tuned, 1.5 quick).
  float steerSensitivity = 1;

  // ---- body ----
  /// Newtons per unit of compression difference, per axle.
  float antiRoll = 9000;
  /// Centre of mass in the body's local frame, applied at first activation.
  engine::Vec3 centerOfMass{0, -0.45f, 0.1f};
  /// Written into the rigid body in every physics step while enabled.
  float angularDrag = 0.1f;
  /// Air drag: force = dragCoefficient * speed^2 (newtons, m/s).
  float dragCoefficient = 0.55f;

  // ---- sound ----
  /// The engine sound; made on this object (synthesized loop) when not set.
  engine::Handle<engine::AudioSource> engineSoundSource;
  float minEngineSoundPitch = 0.6f;
  float maxEngineSoundPitch = 1.9f;
  float minEngineSoundVolume = 0.35f;
  float maxEngineSoundVolume = 0.9f;

  // ---- control ----
  /// Takes player input. Without control the player's inputs read as released every frame (the
  /// car coasts), except that a held boost still forces full throttle.
  bool canControl = true;
  /// Touch steering from the on-screen wheel when true, from the left/right buttons when false.
  /// The touch control not in use is hidden and the one in use shown, every frame it changes.
  bool steeringWheelControl = false;
  /// Steering from the device tilt; wins over the touch controls and the keyboard.
  bool useAccelerometerForSteer = false;
  float accelerometerSensitivity = 2;
  /// Find the scene's VantorMobileButtons at first activation and use its controls.
  bool mobileController = true;

  // ---- inputs, 0..1 (steer -1..1), written by the input handling or by other code ----
  float gasInput = 0;
  float brakeInput = 0;
  float steerInput = 0;
  float handbrakeInput = 0;

  // ---- state ----
  /// Speed in km/h: the rigid body's velocity magnitude x 3.6, every physics step while enabled.
  float speed = 0;
  float engineRPM = 0;
  /// 1..gear count forward, -1 reverse.
  int currentGear = 1;
  bool changingGear() const { return shiftTimer_ > 0; }

  // ---- game additions ----
  /// The rigid body the boost pushes; refreshed every frame while `canControl`. The second child
  /// of its object is the boost visual, shown while boosting.
  engine::Handle<engine::RigidBody> r;
  /// `r` comes from a VantorBoostTarget component on this object (game_hooks.h); without one it
  /// is this vehicle's own rigid body.
  /// Impulse added along the body's forward axis in every physics step while boosting (N*s).
  static constexpr float kBoostImpulse = 500;

  engine::RigidBody* body() const { return body_.get(); }
  /// Newton-metres at `rpm`: the curve, times `torqueScale`.
  float EngineTorqueAt(float rpm) const;
  /// Shows the touch steering control `steeringWheelControl` picks and hides the other; runs
  /// every frame by itself, and at once when called (a controller switched off in the air).
  void ShowTouchSteering();

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnPhysicsStep() override;
  void OnDisable() override;

 private:
  void ReadInputs();
  void UpdateBoostVisual();
  void UpdateGearbox();
  void EngineStep(float dt);
  void AntiRoll(VantorWheelCollider* left, VantorWheelCollider* right);
  void UpdateSound();
  float CurrentRatio() const;
  void WireTouchControls();
  engine::RigidBody* BoostBody() const;

  engine::Handle<engine::RigidBody> body_;
  engine::Handle<engine::HoldButton> gasButton_, brakeButton_, leftButton_, rightButton_, handbrakeButton_;
  engine::Handle<VantorSteeringWheel> steeringWheel_;
  engine::Handle<engine::SceneObject> steeringWheelObject_, leftObject_, rightObject_;
  int shownSteering_ = -1;  // steeringWheelControl as last shown; -1 before the first frame
  float steerSmoothed_ = 0;
  float shiftTimer_ = 0;
  float forwardSpeed_ = 0;  // m/s along the body's forward axis
};

}  // namespace vantor
