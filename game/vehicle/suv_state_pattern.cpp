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
#include "vantor/car_controller.h"

using namespace engine;

namespace {
constexpr float kSuperSpeed = 100;        // km/h, both comparisons strict
constexpr float kAirTurnRate = 0.3f * 10;  // radians per second per unit of tilt
constexpr int kLandingReward = 50;
constexpr float kStuckSpeed = 0.5f;    // m/s: below this an airborne car is not flying
constexpr float kStuckSeconds = 2.0f;  // game seconds at rest before it is set upright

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
  t.operation("ToAirBorn", &SUVStatePattern::ToAirBorn)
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
  SceneObject* player = gm ? gm->playerObj.get() : nullptr;
  return player ? player->GetComponent<RigidBody>() : nullptr;
}

float SUVStatePattern::speed() const { return carControl ? carControl->speed : 0.0f; }

const char* SUVStatePattern::stateName() const {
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
  GameManager* gm = GameManager::Instance();
  if (!gm) {
    Log::Line("SUVStatePattern: no level controller; the drift meter is not shown");
    return;
  }
  DriftSlider = gm->DrifSlider;
  if (Slider* s = DriftSlider.get()) {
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
  Vec3 tilt = Input::acceleration();
  horiTiltValue = tilt.x;
  vertiTiltValue = tilt.z;
  if (Slider* s = DriftSlider.get()) s->SetValue(driftValue);
  if (currentState) currentState->UpdateState();
  if (GameManager::SelectedMission() == GameManager::MissionType::Air) GroundCheck();
  UpdateDriftCount();
}

bool SUVStatePattern::MissionHeld() {
  GameManager* gm = GameManager::Instance();
  return gm && gm->clockHeld;
}

void SUVStatePattern::GroundCheck() {
  RaycastHit hit;
  if (!Physics::Raycast(transform().position(), Vec3(0, -1, 0), hit, 1.0f)) return;
  Collider* c = hit.collider.get();
  grounded = c && c->object().CompareTag("Ground");
}

void SUVStatePattern::RecoverIfStuck(RigidBody& body) {
  // A car that landed on its side or roof cannot tip back (the air control holds its rotation) and
  // its wheels never touch again: after a while at rest, set it back on its wheels.
  if (grounded || glm::length(body.velocity()) > kStuckSpeed) {
    stuckTime_ = 0;
    return;
  }
  stuckTime_ += Time::deltaTime();
  if (stuckTime_ < kStuckSeconds) return;
  stuckTime_ = 0;
  Vec3 f = transform().forward();
  f.y = 0;
  float yaw = glm::length(f) > 1e-3f ? std::atan2(f.x, f.z) : 0.0f;
  transform().SetPositionAndRotation(transform().position() + Vec3(0, 1.2f, 0), glm::angleAxis(yaw, Vec3(0, 1, 0)));
  body.SetVelocity(Vec3(0));
  body.SetAngularVelocity(Vec3(0));
  Log::Line("Vehicle set back on its wheels");
}

// ---- states ---------------------------------------------------------------------------------------

void NormalState::UpdateState() {
  if (SuvState.speed() > kSuperSpeed) ToSuperState();
}

void NormalState::ToSuperState() {
  if (ParticleSystem* p = SuvState.speedParticle.get()) {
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
  SuvState.speedTime = 0;
  SuvState.currentState = SuvState.normalState.get();
  StopParticle(SuvState);
}

void SuperState::ToAirBorn() {
  StopParticle(SuvState);
  SuvState.currentState = SuvState.airBorn.get();
}

void AirBorn::UpdateState() {
  if (RigidBody* body = SuvState.CarRigidbody.get()) {
    body->SetAngularVelocity(Vec3(SuvState.vertiTiltValue, SuvState.horiTiltValue, 0) * kAirTurnRate);
    SuvState.RecoverIfStuck(*body);
  }
  if (SuvState.grounded) ToNormalState();
}

void AirBorn::ToNormalState() {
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
