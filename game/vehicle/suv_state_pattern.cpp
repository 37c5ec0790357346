/*
 * Runs the player vehicle's three driving states and feeds the mission figures, the drift slider
 * and the recovery from a rollover. OnCreate finds the parts on the vehicle, OnStart builds the
 * states and picks the normal one, and from then on each update takes the figures first, then the
 * state, then the overturn watch. The states hold a reference back to this component and switch by
 * pointing `currentState` at a sibling. ResetCar cuts across that machine: it goes straight to
 * normal, past the airborne state's own landing code.
 */
#include "game/vehicle/suv_state_pattern.h"

#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"
#include "engine/ui/ui.h"
#include "game/core/progress.h"
#include "game/gameplay/effects_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/vehicle/wheel_hook.h"
#include "engine/physics/wheel_collider.h"
#include "vantor/car_controller.h"

using namespace engine;

namespace {
constexpr float kSuperSpeed = 100;         // km/h, both comparisons strict
constexpr float kAirTurnRate = 0.3f * 10;  // radians per second per unit of tilt
constexpr int kLandingReward = 50;
constexpr float kRestSpeed = 0.5f;       // m/s: slower than this the car lies at rest
constexpr float kRestSpin = 0.6f;        // rad/s: and turns no faster than this
constexpr float kOverturnedUp = 0.5f;    // its up axis this far from vertical (60 degrees): side or roof
constexpr float kResetClearance = 0.7f;  // metres above the ground: the cars stand at 0.56 to 0.65
constexpr float kSettleSeconds = 0.5f;   // after a reset, while the car settles, nothing counts

void StopParticle(SUVStatePattern& s) {
  if (s.speedParticle) s.speedParticle->Stop();
}
}  // namespace

void SUVStatePattern::Reflect(TypeBuilder<SUVStatePattern>& t) {
  t.field("grounded", &SUVStatePattern::grounded)
      .field("speedParticle", &SUVStatePattern::speedParticle)
      .field("CarRigidbody", &SUVStatePattern::CarRigidbody)
      .field("carControl", &SUVStatePattern::carControl)
      .field("driftValue", &SUVStatePattern::driftValue)
      .field("driftCount", &SUVStatePattern::driftCount)
      .field("distanceTraveled", &SUVStatePattern::distanceTraveled)
      .field("airTime", &SUVStatePattern::airTime)
      .field("speedTime", &SUVStatePattern::speedTime)
      .field("distructionCount", &SUVStatePattern::distructionCount)
      .field("horiTiltValue", &SUVStatePattern::horiTiltValue)
      .field("vertiTiltValue", &SUVStatePattern::vertiTiltValue)
      .field("DriftSlider", &SUVStatePattern::DriftSlider)
      .field("snowFallTransform", &SUVStatePattern::snowFallTransform)
      .field("lasrPos", &SUVStatePattern::lasrPos);
  t.readonly<std::string>("currentState", [](const SUVStatePattern& s) { return std::string(s.stateName()); });
  t.readonly<float>("speed", [](const SUVStatePattern& s) { return s.speed(); });
  t.field("rampAirTime", &SUVStatePattern::rampAirTime);
  t.readonly<bool>("InTheAir", [](const SUVStatePattern& s) { return s.InTheAir(); });
  t.readonly<float>("restingOverturned", [](const SUVStatePattern& s) { return s.restingOverturned(); });
  t.operation("ToAirBorn", &SUVStatePattern::ToAirBorn)
      .operation("ResetCar", &SUVStatePattern::ResetCar)
      .operation("UpdateDistructionCount", &SUVStatePattern::UpdateDistructionCount)
      .operation("UpdateDriftCount", &SUVStatePattern::UpdateDriftCount);
}

SUVStatePattern::~SUVStatePattern() = default;

void SUVStatePattern::WheelStarted(vantor::VantorWheelCollider& wheel) { WheelDriftHook::FirstActivation(wheel); }

void SUVStatePattern::WheelSkidStep(vantor::VantorWheelCollider& wheel, const WheelHit* hit) {
  WheelDriftHook::SkidStep(wheel, hit);
}

RigidBody* SUVStatePattern::BoostBody() {
  // The boost pushes the vehicle the level controller spawned.
  GameManager* gm = GameManager::Instance();
  // This is the manager's vehicle, which need not be the one this component sits on; the result is
  // null until there is a manager with a spawned vehicle that has a body.
  SceneObject* player = gm ? gm->playerObj.get() : nullptr;
  return player ? player->GetComponent<RigidBody>() : nullptr;
}

float SUVStatePattern::speed() const { return carControl ? carControl->speed : 0.0f; }

const char* SUVStatePattern::stateName() const {
  // The null test matters: before OnStart both `currentState` and `superState` are null and would
  // compare equal, giving "Super" instead of "Normal".
  if (currentState && currentState == superState.get()) return "Super";
  if (currentState && currentState == airBorn.get()) return "AirBorn";
  return "Normal";
}

void SUVStatePattern::ToAirBorn() {
  if (currentState) currentState->ToAirBorn();
}

// ---- lifecycle ------------------------------------------------------------------------------------

void SUVStatePattern::OnCreate() {
  carControl = GetComponent<vantor::VantorCarControllerV2>();
  CarRigidbody = GetComponent<RigidBody>();
  // Vehicle templates that do not name their speed effect get the child called "SpeedEffect".
  if (!speedParticle)
    if (Transform* fx = transform().Find("SpeedEffect")) speedParticle = fx->object().GetComponent<ParticleSystem>();
  // The car's own parts are looked up before this point, so a vehicle in a scene with no level
  // controller still has its body, controller and speed effect.
  GameManager* gm = GameManager::Instance();
  if (!gm) {
    Log::Line("SUVStatePattern: no level controller; the drift meter is not shown");
    return;
  }
  DriftSlider = gm->DrifSlider;
  if (Slider* s = DriftSlider.get()) {
    // The slider keeps the callback, so it captures a handle instead of `this`; once the component
    // is gone the handle gives null and the call does nothing. OnDestroy removes the listener by
    // the id kept here.
    Handle<SUVStatePattern> self(this);
    sliderListener_ = s->AddListener([self](float) {
      if (SUVStatePattern* me = self.get()) me->UpdateDriftCount();
    });
  }
}

void SUVStatePattern::OnDestroy() {
  if (Slider* s = DriftSlider.get()) s->RemoveListener(sliderListener_);
}

void SUVStatePattern::OnStart() {
  distanceTraveled = 0;
  lasrPos = transform().position();
  driftValue = 0;
  if (GameManager* gm = GameManager::Instance()) snowFallTransform = gm->Snowfall;
  // The component owns all three states for its whole life and `currentState` only borrows one of
  // them, so a switch allocates nothing and a state may change `currentState` from inside its own
  // UpdateState.
  normalState = std::make_unique<NormalState>(*this);
  superState = std::make_unique<SuperState>(*this);
  airBorn = std::make_unique<AirBorn>(*this);
  grounded = true;
  currentState = normalState.get();
  SetupCondtionUpdate();
}

void SUVStatePattern::OnUpdate() {
  UpdateSnowfallPosition();
  // While the clock stands still (the free camera) the mission's figures stand still too: a car
  // thrown about by explosions meanwhile earns no distance, air or speed time.
  if (MissionHeld()) lasrPos = transform().position();
  else if (myConditionDelegate) myConditionDelegate();
  // Stored before UpdateState runs below, because the airborne state turns the car by these two
  // values in the same frame.
  Vec3 tilt = Input::acceleration();
  horiTiltValue = tilt.x;
  vertiTiltValue = tilt.z;
  if (Slider* s = DriftSlider.get()) s->SetValue(driftValue);
  if (currentState) currentState->UpdateState();
  // Runs after the state update, so ground found in this frame ends the airborne state in the next
  // one.
  if (GameManager::SelectedMission() == GameManager::MissionType::Air) GroundCheck();
  UpdateDriftCount();
  WatchForOverturn();
}

bool SUVStatePattern::InTheAir() const {
  // Disabled wheels are passed over, whatever contact they last had. One grounded wheel settles
  // the answer; without a rigid body the wheels alone decide.
  for (WheelCollider* w : object().GetComponentsInChildren<WheelCollider>(true))
    if (w->isActiveAndEnabled() && w->isGrounded()) return false;
  const RigidBody* body = CarRigidbody.get();
  return !(body && body->IsTouching());
}

void SUVStatePattern::WatchForOverturn() {
  sinceReset_ += Time::deltaTime();
  settling_ = std::max(0.0f, settling_ - Time::deltaTime());
  if (Input::GetKeyDown("R") || Input::GetKeyDown("GamepadNorth")) {
    // Returning here keeps the key press apart from the automatic righting below, so one update
    // asks for at most one reset.
    ResetCar();
    return;
  }
  RigidBody* body = CarRigidbody.get();
  bool overturned = transform().up().y < kOverturnedUp;
  bool atRest = body && glm::length(body->velocity()) < kRestSpeed && glm::length(body->angularVelocity()) < kRestSpin;
  if (!overturned || !atRest) {
    // A single update upright or moving starts the count again: 2.9 s on the roof, then a nudge
    // above 0.5 m/s, means another full 3 s of rest.
    overturned_ = 0;
    return;
  }
  overturned_ += Time::deltaTime();
  // This call does not run into the reset interval: a reset zeroes both timers, and `sinceReset_`
  // gains at least as much time as `overturned_`, so it has reached 3 s by the time this one has.
  // That holds as long as kRestSeconds is not made shorter than kResetInterval.
  if (overturned_ >= kRestSeconds) ResetCar();
}

bool SUVStatePattern::MissionHeld() {
  GameManager* gm = GameManager::Instance();
  return gm && gm->clockHeld;
}

void SUVStatePattern::GroundCheck() {
  RaycastHit hit;
  if (!Physics::Raycast(transform().position(), Vec3(0, -1, 0), hit, 1.0f)) return;
  Collider* c = hit.collider.get();
  // The tag decides, not the contact: a hit on an object without the "Ground" tag clears the flag.
  grounded = c && c->object().CompareTag("Ground");
}

void SUVStatePattern::ResetCar() {
  // `sinceReset_` starts at 1e9, so the first reset of a level is not held back.
  if (sinceReset_ < kResetInterval) {
    Log::Line("Reset refused: the car was set on its wheels less than 3 s ago");
    return;
  }
  RigidBody* body = CarRigidbody.get();
  if (!body) return;
  sinceReset_ = 0;
  overturned_ = 0;
  Transform& t = transform();
  Vec3 pos = t.position();
  // The ground under the car, not the car itself (it may lie on its roof over the spot).
  float groundY = pos.y - kResetClearance;
  // The ray starts 4 m above the car and is 12 m long, so it reaches 8 m below it. The first hit
  // that is not on the car's own body is taken, which relies on the hits coming nearest first.
  // With no such hit, `groundY` keeps its starting value and the car stays at its present height.
  for (const RaycastHit& h : Physics::RaycastAll(pos + Vec3(0, 4, 0), Vec3(0, -1, 0), 12.0f,
                                                 Layers::kDefaultRaycastMask, QueryTriggers::Ignore)) {
    const Collider* c = h.collider.get();
    if (!c || c->attachedRigidbody() == body) continue;
    groundY = h.point.y;
    break;
  }
  // Facing its way: the heading of its nose, or of its roof when it stands on its nose.
  Vec3 f = t.forward();
  // Below 0.2 the nose is within about 12 degrees of vertical and gives no usable heading. With
  // the nose down the roof points the way the car was going; with the nose up it points backwards,
  // hence the minus sign.
  if (std::hypot(f.x, f.z) < 0.2f) f = f.y < 0 ? t.up() : -t.up();
  // Yaw 0 faces +Z: a nose along +X, f = (1, 0, 0), gives atan2(1, 0), a quarter turn. Pitch and
  // roll are dropped, which is what puts the car upright.
  float yaw = std::hypot(f.x, f.z) > 1e-3f ? std::atan2(f.x, f.z) : 0.0f;
  Vec3 at(pos.x, groundY + kResetClearance, pos.z);
  t.SetPositionAndRotation(at, glm::angleAxis(yaw, Vec3(0, 1, 0)));
  // Moving the transform leaves the body's motion as it was, so both velocities are cleared or the
  // car would carry its old spin into the new pose.
  body->SetVelocity(Vec3(0));
  body->SetAngularVelocity(Vec3(0));
  // Distance is measured from `lasrPos`; moving it along keeps the lift out of the figure.
  lasrPos = at;
  settling_ = kSettleSeconds;
  // Back to driving without a landing: a reset earns nothing and costs nothing.
  if (currentState != normalState.get()) {
    // Leaving the airborne state this way skips its ToNormalState, which would have switched the
    // controller back on, so that is done here.
    if (currentState == airBorn.get() && carControl) carControl->SetEnabled(true);
    if (speedParticle) speedParticle->Stop();
    currentState = normalState.get();
  }
  Log::Line("Vehicle set back on its wheels");
}

// ---- states ---------------------------------------------------------------------------------------

void NormalState::UpdateState() {
  if (SuvState.speed() > kSuperSpeed) ToSuperState();
}

void NormalState::ToSuperState() {
  if (ParticleSystem* p = SuvState.speedParticle.get()) {
    // An effect still running is stopped first, so that entering this state begins with a fresh
    // Play.
    if (p->isPlaying()) p->Stop();
    p->Play();
  }
  SuvState.currentState = SuvState.superState.get();
}

void NormalState::ToAirBorn() {
  StopParticle(SuvState);
  SuvState.currentState = SuvState.airBorn.get();
}

void SuperState::UpdateState() {
  if (SuvState.speed() < kSuperSpeed) ToNormalState();
}

void SuperState::ToNormalState() {
  // Falling below the limit clears the speed time, so it has to be earned in one go; ToAirBorn
  // leaves it alone, so a jump does not wipe it.
  SuvState.speedTime = 0;
  SuvState.currentState = SuvState.normalState.get();
  StopParticle(SuvState);
}

void SuperState::ToAirBorn() {
  StopParticle(SuvState);
  SuvState.currentState = SuvState.airBorn.get();
}

void AirBorn::UpdateState() {
  // The spin is overwritten on each update, not added to, so the car turns only while the device
  // is tilted: a tilt of 0.5 gives 1.5 rad/s, and level stops it. The zero cancels turning about
  // the third axis.
  if (RigidBody* body = SuvState.CarRigidbody.get())
    body->SetAngularVelocity(Vec3(SuvState.vertiTiltValue, SuvState.horiTiltValue, 0) * kAirTurnRate);
  if (SuvState.grounded) ToNormalState();
}

void AirBorn::ToNormalState() {
  // Paid on each landing that goes through this state; ResetCar avoids this method for that
  // reason.
  progress::AddEarning(kLandingReward);
  if (EffectsManager* fx = EffectsManager::Instance()) {
    Transform& t = SuvState.transform();
    fx->PlayEffect(EffectsManager::LandingDust, t.position() + Vec3(0, -1, 0) * 0.5f + t.forward());
    fx->PlayEffect(EffectsManager::LandingImpact, t.position());
  }
  if (SuvState.carControl) SuvState.carControl->SetEnabled(true);
  SuvState.currentState = SuvState.normalState.get();
  StopParticle(SuvState);
}
