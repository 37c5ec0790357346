/*
 * Knocks a box away and bursts it when the player's vehicle hits it fast enough. Each physics step
 * first stores the box's own velocity; when a contact begins, that value helps recover the other
 * body's speed from before the step, and Hit tests it against the threshold. A hit that passes
 * frees the box, pushes it and starts the delayed Explode routine, which removes the object.
 */
#include "game/gameplay/box_script.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/gameplay/effects_manager.h"
#include "game/vehicle/suv_state_pattern.h"

using namespace engine;

void BoxScript::Reflect(TypeBuilder<BoxScript>& t) {
  t.field("suvState", &BoxScript::suvState).field("boxRigid", &BoxScript::boxRigid);
}

void BoxScript::OnStart() {
  // The player's vehicle is spawned before any box is placed.
  suvState = FindObjectOfType<SUVStatePattern>();
  boxRigid = GetComponent<RigidBody>();
}

void BoxScript::OnPhysicsStep() {
  RigidBody* rigid = boxRigid.get();
  // A missing or kinematic body counts as standing still.
  preStepVelocity_ = rigid && !rigid->isKinematic() ? rigid->velocity() : Vec3(0);
}

void BoxScript::OnCollisionBegin(const Collision& c) {
  SceneObject* other = nullptr;
  float contactSpeed = 0;
  if (RigidBody* body = c.rigidbody.get()) {
    other = &body->object();
    // The other body's velocity before the step: relative velocity plus this box's own.
    contactSpeed = glm::length(c.relativeVelocity + preStepVelocity_);
  } else if (Collider* col = c.collider.get()) {
    other = &col->object();
  }
  if (other) Hit(*other, contactSpeed);
}

void BoxScript::Hit(SceneObject& other, float contactSpeed) {
  if (!other.CompareTag("Player")) return;
  RigidBody* body = other.GetComponentInParent<RigidBody>();
  if (!body || std::max(glm::length(body->velocity()), contactSpeed) < kMinHitSpeed) return;
  RigidBody* rigid = boxRigid.get();
  if (!rigid) return;
  // The body must stop being kinematic before the push, as forces do not move a kinematic body.
  // The push grows with the distance between the two positions: 2 m gives 1000 N, directed away
  // from the vehicle.
  rigid->SetIsKinematic(false);
  rigid->AddForce((transform().position() - other.transform().position()) * kPushFactor, ForceMode::Force);
  StartRoutine("Explode", Explode());
}

Routine BoxScript::Explode() {
  co_await WaitForSeconds{kBurstDelay};
  if (burst_) co_return;
  burst_ = true;
  if (EffectsManager* fx = EffectsManager::Instance()) fx->PlayEffect(EffectsManager::BoxBurst, transform().position());
  if (SUVStatePattern* s = suvState.get()) s->UpdateDistructionCount();
  // Destroyed last, since the effect above still needs the box's position.
  Destroy(&object());
}
