#pragma once
// The player vehicle's state machine (normal, fast above 100 km/h, airborne) and the driving
// statistics the missions are judged on.
#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "vantor/game_hooks.h"

namespace engine {
class ParticleSystem;
class RigidBody;
class Slider;
}  // namespace engine
namespace vantor {
class VantorCarControllerV2;
}

class SUVStatePattern;

class ISuveState {
 public:
  virtual ~ISuveState() = default;
  virtual void UpdateState() = 0;
  virtual void ToNormalState() = 0;
  virtual void ToSuperState() = 0;
  virtual void ToAirBorn() = 0;
};

/// On the ground below 100 km/h.
class NormalState : public ISuveState {
 public:
  explicit NormalState(SUVStatePattern& s) : SuvState(s) {}
  void UpdateState() override;
  void ToNormalState() override {}
  void ToSuperState() override;
  void ToAirBorn() override;
  SUVStatePattern& SuvState;
};

/// On the ground above 100 km/h: the speed effect plays and speed time is counted.
class SuperState : public ISuveState {
 public:
  explicit SuperState(SUVStatePattern& s) : SuvState(s) {}
  void UpdateState() override;
  void ToNormalState() override;
  void ToSuperState() override {}
  void ToAirBorn() override;
  SUVStatePattern& SuvState;
};

/// Launched by a jump ramp: the drive is off and tilting turns the vehicle.
class AirBorn : public ISuveState {
 public:
  explicit AirBorn(SUVStatePattern& s) : SuvState(s) {}
  void UpdateState() override;
  void ToNormalState() override;
  void ToSuperState() override {}
  void ToAirBorn() override {}
  SUVStatePattern& SuvState;
};

/// Also the game's answer to the vehicle package: its wheels feed the drift meter through it and
/// its boost pushes the level's spawned vehicle.
class SUVStatePattern : public engine::Component, public vantor::VantorWheelHook, public vantor::VantorBoostTarget {
 public:
  using MultiConditionDelegate = std::function<void()>;
  static void Reflect(engine::TypeBuilder<SUVStatePattern>& t);
  ~SUVStatePattern() override;

  bool grounded = false;
  engine::Handle<engine::ParticleSystem> speedParticle;
  engine::Handle<engine::RigidBody> CarRigidbody;
  engine::Handle<vantor::VantorCarControllerV2> carControl;
  float driftValue = 0;
  int driftCount = 0;
  float distanceTraveled = 0;
  float airTime = 0;
  float speedTime = 0;
  int distructionCount = 0;
  ISuveState* currentState = nullptr;
  std::unique_ptr<NormalState> normalState;
  std::unique_ptr<SuperState> superState;
  std::unique_ptr<AirBorn> airBorn;
  float horiTiltValue = 0;
  float vertiTiltValue = 0;
  engine::Handle<engine::Slider> DriftSlider;
  engine::Handle<engine::Transform> snowFallTransform;
  engine::Vec3 lasrPos{0};
  MultiConditionDelegate myConditionDelegate;

  void SetupCondtionUpdate();
  void UpdateDistanceTraveled();
  void UpdateAirTime();
  void UpdateSpeedTime();
  void UpdateDriftCount();
  void UpdateDistructionCount();
  /// True while the level's clock is held: the drift meter and the mission's figures do not move.
  static bool MissionHeld();
  void UpdateSnowfallPosition();
  void GroundCheck();

  /// The speed of the car controller in km/h (0 without one).
  float speed() const;
  /// "Normal", "Super" or "AirBorn", for tests and scripts.
  const char* stateName() const;
  /// The jump triggers' entry point (also registered as an operation for scripts).
  void ToAirBorn();

  /// True only while the car is really in the air: no wheel on the ground and no part of the
  /// body touching anything. Air time counts only then (a car on its roof is not flying).
  bool InTheAir() const;
  /// Of `airTime`, the seconds of flights in which a jump trigger sent the car airborne: from
  /// leaving the lip to the last bounce of the landing, as opposed to hops over bumps and air
  /// counted for a car that only lay somewhere.
  float rampAirTime = 0;

  /// Sets the car back on its wheels where it lies, facing its way, at rest. Asked for by the
  /// player (R, the gamepad's north button, the HUD) or done by itself after the car lay on its
  /// side or roof for kRestSeconds. At most once per kResetInterval; refused (logged) sooner.
  /// Nothing earned changes: no landing is paid and the lift counts as no distance.
  void ResetCar();
  static constexpr float kRestSeconds = 3;    // at rest on its side or roof before it is righted
  static constexpr float kResetInterval = 3;  // game seconds between two resets
  /// Seconds the car has lain at rest on its side or roof so far.
  float restingOverturned() const { return overturned_; }

  void WheelStarted(vantor::VantorWheelCollider& wheel) override;
  void WheelSkidStep(vantor::VantorWheelCollider& wheel, const engine::WheelHit* hit) override;
  engine::RigidBody* BoostBody() override;

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void WatchForOverturn();
  int sliderListener_ = 0;
  float overturned_ = 0;
  float sinceReset_ = 1e9f;
  float settling_ = 0;
  float flightAir_ = 0;    // air time of the flight under way
  float groundedFor_ = 0;  // seconds on the ground since the last flight
  bool flightOffRamp_ =
      false;  // a jump trigger sent the car airborne during it  // seconds left in which a car set down by a reset counts nothing
};
