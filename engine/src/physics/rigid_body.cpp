// RigidBody: the component side of a Bullet rigid body. Values set while the body is not in a
// world are kept and handed over when it joins one.
#include "engine/physics/rigid_body.h"

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "world_impl.h"

namespace engine {

namespace {

// One NaN or infinite component is enough to fail the whole vector.
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Forces with NaN or infinity would poison the whole island; refuse them with a log line.
bool Usable(Vec3 v, const char* what) {
  if (Finite(v)) return true;
  Log::Line(std::string("RigidBody: ignored a non-finite ") + what);
  return false;
}

}  // namespace

// The world is handed a raw pointer to the entry, so it has to let go before entry_ is released. A
// body that was never enabled has no entry and skips this.
RigidBody::~RigidBody() {
  if (entry_ && entry_->world) entry_->world->RemoveBody(entry_.get());
}

// Without a current world the body gets no entry, and the setters only fill the fields.
void RigidBody::OnEnable() {
  if (PhysicsWorldImpl* w = CurrentWorld()) w->AddBody(*this);
}

// Once the entry is dropped, LiveEntry returns null and the getters fall back to the stored
// fields. A second call does nothing, so OnDestroy may follow a disable.
void RigidBody::OnDisable() {
  if (entry_ && entry_->world) entry_->world->RemoveBody(entry_.get());
  entry_.reset();
}

void RigidBody::OnDestroy() { OnDisable(); }

// Gives the entry with a usable Bullet body, or null when there is none. It syncs the world first
// if anything is pending, so a mass or centre just set counts in the next read or force. Although
// const, it can therefore change the world; keep the null check at each caller.
BodyEntry* RigidBody::LiveEntry() const {
  if (!entry_ || !entry_->world) return nullptr;
  if (!entry_->rb || entry_->dirty || entry_->world->structureDirty) entry_->world->Sync();
  return entry_->rb ? entry_.get() : nullptr;
}

void RigidBody::SetMass(float kg) {
  // NaN has to be caught here, since it compares false with the lower limit below and would be
  // stored.
  if (!std::isfinite(kg)) {
    Log::Line("RigidBody: mass must be finite; ignored");
    return;
  }
  // Zero and negative masses are raised to the limit, because AddForce divides by mass_.
  mass_ = kg < 1e-7f ? 1e-7f : kg;
  if (entry_) entry_->dirty = true;
}

void RigidBody::SetIsKinematic(bool kinematic) {
  // Setting the same value again must not pull the body out of the world for nothing.
  if (kinematic == isKinematic_) return;
  isKinematic_ = kinematic;
  if (entry_) {
    // The entry survives the switch; only its Bullet body leaves the world. The dirty mark makes
    // the next LiveEntry call ask for a Sync.
    if (entry_->world) entry_->world->RemoveBodyFromWorld(*entry_);
    entry_->dirty = true;
  }
}

void RigidBody::SetUseGravity(bool use) {
  useGravity_ = use;
  if (entry_ && entry_->world && entry_->rb) {
    entry_->world->ApplyBodyFlags(*entry_);
    // Bullet does not integrate a sleeping body, so without this it would hang where it is after
    // gravity is turned on.
    entry_->rb->activate(true);
  }
}

void RigidBody::SetFreezeRotation(bool x, bool y, bool z) {
  freeze_[0] = x, freeze_[1] = y, freeze_[2] = z;
  if (entry_ && entry_->world && entry_->rb) entry_->world->ApplyBodyFlags(*entry_);
}

void RigidBody::SetNeverSleeps(bool never) {
  neverSleeps_ = never;
  if (entry_ && entry_->world && entry_->rb) entry_->world->ApplyBodyFlags(*entry_);
}

Vec3 RigidBody::velocity() const {
  BodyEntry* e = LiveEntry();
  return e ? FromBt(e->rb->getLinearVelocity()) : velocity_;
}

void RigidBody::SetVelocity(Vec3 v) {
  if (!Usable(v, "velocity")) return;
  // Stored before the live body is looked at, so the value is kept for a body that is not in a
  // world yet.
  velocity_ = v;
  if (BodyEntry* e = LiveEntry(); e && !isKinematic_) {
    e->rb->setLinearVelocity(ToBt(v));
    e->rb->activate(true);
  }
}

Vec3 RigidBody::angularVelocity() const {
  BodyEntry* e = LiveEntry();
  return e ? FromBt(e->rb->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::SetAngularVelocity(Vec3 w) {
  if (!Usable(w, "angular velocity")) return;
  angularVelocity_ = w;
  if (BodyEntry* e = LiveEntry(); e && !isKinematic_) {
    e->rb->setAngularVelocity(ToBt(w));
    e->rb->activate(true);
  }
}

Vec3 RigidBody::centerOfMass() const {
  // A centre set by hand is returned without a sync. Otherwise the entry's centre counts, or the
  // object's origin when there is no live body.
  if (comSet_) return com_;
  BodyEntry* e = LiveEntry();
  return e ? e->com : Vec3(0);
}

void RigidBody::SetCenterOfMass(Vec3 local) {
  if (!Usable(local, "centre of mass")) return;
  // A separate flag marks the centre as set, so that (0, 0, 0) is a valid choice too.
  comSet_ = true;
  com_ = local;
  if (entry_) entry_->dirty = true;
}

void RigidBody::ResetCenterOfMass() {
  comSet_ = false;
  if (entry_) entry_->dirty = true;
}

Vec3 RigidBody::worldCenterOfMass() const {
  // Bullet places a body's origin at its centre of mass, so this is already a world position.
  if (BodyEntry* e = LiveEntry()) return FromBt(e->rb->getCenterOfMassPosition());
  return transform().TransformPoint(centerOfMass());
}

// ---- forces -----------------------------------------------------------------------------------

void RigidBody::AddForce(Vec3 force, ForceMode mode) {
  if (!Usable(force, "force") || isKinematic_) return;
  BodyEntry* e = LiveEntry();
  if (!e) {
    // Not simulated yet: only the instant modes can be kept.
    if (mode == ForceMode::Impulse) velocity_ += force / mass_;
    // An impulse of 10 on a 2 kg body adds 5 to the stored velocity, a velocity change of 10 adds
    // all 10. Force and Acceleration need a step's duration and are dropped.
    if (mode == ForceMode::VelocityChange) velocity_ += force;
    return;
  }
  btRigidBody& r = *e->rb;
  switch (mode) {
    case ForceMode::Force: r.applyCentralForce(ToBt(force)); break;
    // Bullet divides by the mass, so multiplying first cancels it out: 3 m/s² on 4 kg is applied
    // as 12 N.
    case ForceMode::Acceleration: r.applyCentralForce(ToBt(force) * btScalar(mass_)); break;
    case ForceMode::Impulse: r.applyCentralImpulse(ToBt(force)); break;
    case ForceMode::VelocityChange: r.applyCentralImpulse(ToBt(force) * btScalar(mass_)); break;
  }
  // Applying a force does not wake a body in Bullet; asleep, it would not move.
  r.activate(true);
}

void RigidBody::AddRelativeForce(Vec3 force, ForceMode mode) { AddForce(rotation() * force, mode); }

void RigidBody::AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
  if (!Usable(force, "force") || !Usable(worldPoint, "force position") || isKinematic_) return;
  BodyEntry* e = LiveEntry();
  if (!e) {
    // Without a live body the point is ignored: the push may change the stored velocity but adds
    // no spin.
    AddForce(force, mode);
    return;
  }
  btRigidBody& r = *e->rb;
  // Bullet wants the offset from the centre of mass in world axes, not the point itself.
  btVector3 rel = ToBt(worldPoint) - r.getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: r.applyForce(ToBt(force), rel); break;
    case ForceMode::Acceleration: r.applyForce(ToBt(force) * btScalar(mass_), rel); break;
    case ForceMode::Impulse: r.applyImpulse(ToBt(force), rel); break;
    case ForceMode::VelocityChange: r.applyImpulse(ToBt(force) * btScalar(mass_), rel); break;
  }
  r.activate(true);
}

void RigidBody::AddTorque(Vec3 torque, ForceMode mode) {
  if (!Usable(torque, "torque") || isKinematic_) return;
  BodyEntry* e = LiveEntry();
  if (!e) {
    // An angular impulse cannot be kept, because turning it into spin takes the inertia, which is
    // read from the Bullet body.
    if (mode == ForceMode::VelocityChange) angularVelocity_ += torque;
    return;
  }
  btRigidBody& r = *e->rb;
  btVector3 t = ToBt(torque);
  // The world inertia turns an angular acceleration (or velocity change) into a torque.
  btMatrix3x3 inertia = r.getInvInertiaTensorWorld().inverse();
  switch (mode) {
    case ForceMode::Force: r.applyTorque(t); break;
    case ForceMode::Acceleration: r.applyTorque(inertia * t); break;
    case ForceMode::Impulse: r.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: r.applyTorqueImpulse(inertia * t); break;
  }
  r.activate(true);
}

void RigidBody::AddRelativeTorque(Vec3 torque, ForceMode mode) { AddTorque(rotation() * torque, mode); }

void RigidBody::AddExplosionForce(float strength, Vec3 center, float radius, float upwardsModifier, ForceMode mode) {
  if (!std::isfinite(strength) || !std::isfinite(radius) || !std::isfinite(upwardsModifier) ||
      !Usable(center, "explosion centre") || isKinematic_)
    return;
  // The closest point of the body's colliders to the centre, or its centre of mass without any.
  Vec3 point = worldCenterOfMass();
  float best = std::numeric_limits<float>::max();
  bool any = false;
  for (Collider* c : object().GetComponentsInChildren<Collider>()) {
    // Child objects may carry their own bodies; their colliders are left out, as are triggers and
    // disabled colliders.
    if (c->isTrigger() || !c->enabled() || c->attachedRigidbody() != this) continue;
    Vec3 p = c->ClosestPoint(center);
    float d = glm::length(p - center);
    if (d < best) best = d, point = p;
    any = true;
  }
  float distance = any ? best : glm::length(point - center);
  if (radius > 0 && distance > radius) return;
  // The push fades linearly: at distance 4 with radius 10 it keeps 0.6 of its strength. A radius
  // of 0 or less means no limit and no fading.
  float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
  // A lower apparent centre tilts the push upwards.
  Vec3 from = center - Vec3(0, upwardsModifier, 0);
  Vec3 dir = point - from;
  // A point that coincides with the apparent centre gives no direction, and normalizing it would
  // yield NaN. The centre of mass is tried next, then straight up.
  if (glm::dot(dir, dir) < 1e-12f) dir = worldCenterOfMass() - from;
  if (glm::dot(dir, dir) < 1e-12f) dir = Vec3(0, 1, 0);
  AddForceAtPosition(glm::normalize(dir) * (strength * falloff), point, mode);
}

Vec3 RigidBody::GetPointVelocity(Vec3 worldPoint) const {
  BodyEntry* e = LiveEntry();
  if (!e) return velocity_ + glm::cross(angularVelocity_, worldPoint - transform().TransformPoint(centerOfMass()));
  btVector3 rel = ToBt(worldPoint) - e->rb->getCenterOfMassPosition();
  return FromBt(e->rb->getVelocityInLocalPoint(rel));
}

// ---- pose -------------------------------------------------------------------------------------

Vec3 RigidBody::position() const {
  BodyEntry* e = LiveEntry();
  if (!e) return transform().position();
  const btTransform& t = e->rb->getWorldTransform();
  // Bullet's origin is the centre of mass, so its rotated offset is taken off to get the object's
  // origin. Unrotated, with com at (0, 1, 0) and Bullet at height 5, the object is at 4.
  return FromBt(t.getOrigin()) - FromBt(t.getRotation()) * e->com;
}

Quat RigidBody::rotation() const {
  BodyEntry* e = LiveEntry();
  return e ? glm::normalize(FromBt(e->rb->getWorldTransform().getRotation())) : transform().rotation();
}

// In a world this only records a target, and a later call replaces an earlier one; position() does
// not change through this call. Outside a world the transform moves at once.
void RigidBody::MovePosition(Vec3 worldPosition) {
  if (!Usable(worldPosition, "position")) return;
  if (!entry_ || !entry_->world) {
    transform().SetPosition(worldPosition);
    return;
  }
  entry_->hasTargetPos = true;
  entry_->targetPos = worldPosition;
}

void RigidBody::MoveRotation(Quat worldRotation) {
  // A quaternion of almost no length cannot be normalized, so it is refused like a non-finite one.
  if (!std::isfinite(worldRotation.x) || !std::isfinite(worldRotation.y) || !std::isfinite(worldRotation.z) ||
      !std::isfinite(worldRotation.w) || glm::length(worldRotation) < 1e-6f) {
    Log::Line("RigidBody: ignored an unusable rotation");
    return;
  }
  worldRotation = glm::normalize(worldRotation);
  if (!entry_ || !entry_->world) {
    transform().SetRotation(worldRotation);
    return;
  }
  entry_->hasTargetRot = true;
  entry_->targetRot = worldRotation;
}

bool RigidBody::IsTouching() const { return entry_ && entry_->world && entry_->touchingContacts > 0; }

bool RigidBody::IsSleeping() const {
  BodyEntry* e = LiveEntry();
  return e && e->rb->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::Sleep() {
  BodyEntry* e = LiveEntry();
  if (!e || isKinematic_ || neverSleeps_ || e->wheelCount > 0) return;
  // Speeds are cleared so that the body does not resume its old motion when it wakes.
  e->rb->setLinearVelocity(btVector3(0, 0, 0));
  e->rb->setAngularVelocity(btVector3(0, 0, 0));
  e->rb->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::WakeUp() {
  if (BodyEntry* e = LiveEntry()) e->rb->activate(true);
}

}  // namespace engine
