/*
 * Turns a wheel's spin and slip into a particle emission rate. OnStart takes the particle system
 * from its own object and the wheel from the direct parent, switches itself off on undriven
 * wheels, and sets the look once from the level's ground. OnUpdate then rewrites only the rate,
 * while WheelDriftHook plays and stops the system.
 */
#include "game/vehicle/wheel_dust.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/particle_system.h"
#include "game/core/level_info.h"
#include "vantor/car_controller.h"
#include "vantor/wheel.h"

using namespace engine;

void WheelDust::Reflect(TypeBuilder<WheelDust>& t) {
  t.field("ratePerSpeed", &WheelDust::ratePerSpeed)
      .field("ratePerSlip", &WheelDust::ratePerSlip)
      .field("minSpeed", &WheelDust::minSpeed)
      .field("snowColor", &WheelDust::snowColor)
      .field("dirtColor", &WheelDust::dirtColor)
      .field("sandColor", &WheelDust::sandColor);
  t.readonly<int>("kind", [](const WheelDust& d) { return d.kind(); });
}

void WheelDust::OnStart() {
  particles_ = GetComponent<ParticleSystem>();
  SceneObject* wheelObject = object().parentObject();
  if (wheelObject) {
    wheel_ = wheelObject->GetComponent<WheelCollider>();
    slip_ = wheelObject->GetComponent<vantor::VantorWheelCollider>();
  }
  ParticleSystem* p = particles_.get();
  if (!p) return;
  // Only driven wheels throw the ground up.
  const vantor::VantorCarControllerV2* car = nullptr;
  // Climbs from the wheel to the nearest controller; with none found, the wheel counts as driven.
  for (SceneObject* o = wheelObject; o && !car; o = o->parentObject())
    car = o->GetComponent<vantor::VantorCarControllerV2>();
  if (car && wheelObject) {
    using D = vantor::VantorCarControllerV2::DriveType;
    const vantor::VantorWheelCollider* self = slip_.get();
    bool front = self && (car->frontLeftWheel.get() == self || car->frontRightWheel.get() == self);
    // Under FrontWheel only front wheels pass; under any other type but AllWheel only the rest do,
    // including a wheel whose slip_ is missing.
    bool driven = car->driveType == D::AllWheel || (front == (car->driveType == D::FrontWheel));
    if (!driven) {
      p->emissionRate = 0;
      // Zeroing the rate is not enough by itself, since OnUpdate would write a new one.
      SetEnabled(false);
      return;
    }
  }
  // Fewer but denser puffs where the quality asks for fewer particles.
  p->thinsWithQuality = true;
  // Out-of-range values land on the nearest kind, so 5 gives sand.
  kind_ = std::clamp(LevelInfo::envType, 0, 2);
  if (kind_ == 0) {
    // Snow: a quick, bright spray that falls back.
    p->startColor = snowColor, p->startLifetime = 0.55f, p->startSpeed = 3.2f, p->startSize = 0.35f;
    p->endSizeFactor = 2.2f, p->gravityModifier = 0.6f, p->shapeAngle = 30;
  } else {
    // Dust: slow, big and long, hanging in the air behind the car.
    p->startColor = kind_ == 1 ? dirtColor : sandColor, p->startLifetime = 1.3f, p->startSpeed = 1.2f;
    p->startSize = 0.5f, p->endSizeFactor = 3.2f, p->gravityModifier = -0.02f, p->shapeAngle = 40;
  }
}

void WheelDust::OnUpdate() {
  ParticleSystem* p = particles_.get();
  const WheelCollider* w = wheel_.get();
  if (!p || !w) return;
  float speed = std::abs(w->rpm()) * 2 * 3.14159265f / 60 * w->radius;
  const vantor::VantorWheelCollider* s = slip_.get();
  float slip = s ? std::max(s->wheelSlipAmountSideways, s->wheelSlipAmountForward) : 0.0f;
  // Either condition is enough, so a locked wheel at slip 0.5 still throws 60 * 0.5 = 30 per
  // second. At 10 m/s without slip the defaults give 25.
  float rate = speed > minSpeed || slip > 0.2f ? ratePerSpeed * speed + ratePerSlip * slip : 0.0f;
  p->emissionRate = std::min(rate, 120.0f);
}
