/*
 * Links each wheel to the vehicle's drift meter and to its own particle systems. FirstActivation
 * must run first, because it creates the hook and fills the handles that SkidStep reads; without a
 * hook SkidStep does nothing. Each step then turns ground contact and sideways slip into meter
 * changes and particle starts or stops.
 */
#include "game/vehicle/wheel_hook.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/render/particle_system.h"
#include "game/vehicle/suv_state_pattern.h"
#include "game/vehicle/wheel_dust.h"
#include "vantor/wheel.h"

using namespace engine;

namespace {
constexpr float kDriftSlip = 0.1f;  // sideways slip that counts as drifting
// Fill and drain apply per SkidStep call, not per second, so the step rate sets how fast the meter
// moves.
constexpr float kDriftFill = 0.15f;
constexpr float kDriftDrain = 0.2f;
}  // namespace

void WheelDriftHook::Reflect(TypeBuilder<WheelDriftHook>& t) {
  t.field("dirtParticle", &WheelDriftHook::dirtParticle).field("suvState", &WheelDriftHook::suvState);
}

void WheelDriftHook::FirstActivation(vantor::VantorWheelCollider& wheel) {
  SceneObject& o = wheel.object();
  WheelDriftHook* hook = o.GetComponent<WheelDriftHook>();
  if (!hook) hook = o.AddComponent<WheelDriftHook>();
  hook->suvState = Engine::Current().FindObjectOfType<SUVStatePattern>();
  // The hook may already exist; clearing keeps a repeated activation from listing a system twice.
  hook->dirtParticle.clear();
  for (ParticleSystem* p : o.GetComponentsInChildren<ParticleSystem>(true)) {
    p->Stop();
    hook->dirtParticle.emplace_back(p);
    // How much it throws and what it looks like follow the landscape and the wheel.
    if (!p->object().GetComponent<WheelDust>()) p->object().AddComponent<WheelDust>();
  }
}

void WheelDriftHook::SkidStep(vantor::VantorWheelCollider& wheel, const WheelHit* hit) {
  WheelDriftHook* hook = wheel.object().GetComponent<WheelDriftHook>();
  if (!hook) return;
  bool touching = hit != nullptr;
  SUVStatePattern* s = hook->suvState.get();
  // Without a vehicle state the wheel neither feeds the meter nor starts its dirt.
  if (s) {
    s->grounded = touching;
    // In the air, or while MissionHeld() is true, the meter keeps its value.
    if (touching && !SUVStatePattern::MissionHeld()) {
      if (wheel.wheelSlipAmountSideways > kDriftSlip) s->driftValue += kDriftFill;
      else if (s->driftValue > 0) s->driftValue -= kDriftDrain;
    }
  }
  for (auto& h : hook->dirtParticle) {
    ParticleSystem* p = h.get();
    if (!p) continue;
    // Checking isPlaying() limits Play and Stop to changes of contact instead of repeating them
    // every step.
    if (touching && s && !p->isPlaying()) p->Play();
    if (!touching && p->isPlaying()) p->Stop();
  }
}
