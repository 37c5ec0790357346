// The physics world: keeps Bullet's objects in line with the scene's components, steps once per
// fixed step and writes the results back into the Transforms.
#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"
#include "world_impl.h"

namespace engine {

namespace {

constexpr int kDynamicMask = kGroupDynamic | kGroupKinematic | kGroupStatic | kGroupTrigger | kGroupQuery;
constexpr int kKinematicMask = kGroupDynamic | kGroupTrigger | kGroupQuery;
constexpr int kStaticMask = kGroupDynamic | kGroupQuery;
constexpr int kTriggerMask = kGroupDynamic | kGroupKinematic | kGroupQuery;

// Loose enough for float round-off of far-away bodies, tight enough for any move made on purpose.
bool Near(Vec3 a, Vec3 b) { return glm::all(glm::lessThanEqual(glm::abs(a - b), Vec3(1e-4f))); }
bool Near(Quat a, Quat b) { return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < 1e-6f; }

// Diagonal inertia of a shape placed at `pos` / `rot` in the body frame, about the body's centre
// of mass: the shape's own principal moments turned into the body's axes, plus the parallel-axis
// term. Off-diagonal terms are left out.
btVector3 PlacedInertia(const btCollisionShape& shape, btScalar mass, Vec3 pos, Quat rot) {
  btVector3 own(0, 0, 0);
  if (mass > 0) shape.calculateLocalInertia(mass, own);
  btMatrix3x3 r(ToBt(rot));
  btVector3 out(0, 0, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i] += r[i][j] * r[i][j] * own[j];
  btVector3 d = ToBt(pos);
  btScalar d2 = d.length2();
  for (int i = 0; i < 3; ++i) out[i] += mass * (d2 - d[i] * d[i]);
  return out;
}

}  // namespace

// Headers and libraries must agree on the precision; pkg-config's bullet-float64 sees to both.
static_assert(sizeof(btScalar) == sizeof(double), "built against the single-precision headers");
int PhysicsScalarBytes() { return int(sizeof(btScalar)); }

PhysicsWorldImpl* CurrentWorld() {
  if (!Engine::HasCurrent()) return nullptr;
  PhysicsWorld* w = Engine::Current().system<PhysicsWorld>();
  return w ? &w->impl() : nullptr;
}

bool LayerAccepted(const ColliderEntry* e, uint32_t mask) {
  const Collider* c = e ? e->collider.get() : nullptr;
  if (!c) return false;
  int layer = c->layer();
  return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

PhysicsWorldImpl::PhysicsWorldImpl() {
  world.setGravity(ToBt(gravity));
  // Only moving bodies need their boxes refreshed each step; a static collider that is moved
  // refreshes its own (PlaceColliderObject).
  world.setForceUpdateAllAabbs(false);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
  // Take every object out of Bullet before the entries (which outlive us in their components)
  // lose their Bullet parts.
  for (auto& b : bodies) {
    RemoveBodyFromWorld(*b);
    b->world = nullptr;
    b->rb.reset();
    b->compound.reset();
  }
  for (auto& c : colliders) {
    RemoveObjectOf(*c);
    c->world = nullptr;
    c->owner = nullptr;
    c->shape.reset();
  }
}

// ---- registration -----------------------------------------------------------------------------

void PhysicsWorldImpl::AddBody(RigidBody& rb) {
  if (rb.entry_ && rb.entry_->world == this) return;
  auto e = std::make_shared<BodyEntry>();
  e->world = this;
  e->id = nextId++;
  e->body = &rb;
  e->ref.body = e.get();
  rb.entry_ = e;
  bodies.push_back(std::move(e));
  structureDirty = true;
}

void PhysicsWorldImpl::RemoveBody(BodyEntry* e) {
  if (!e || e->world != this) return;
  // Keep what the body was doing, so re-enabling continues from there.
  if (RigidBody* rb = e->body.get(); rb && e->rb) {
    rb->velocity_ = FromBt(e->rb->getLinearVelocity());
    rb->angularVelocity_ = FromBt(e->rb->getAngularVelocity());
  }
  RemoveBodyFromWorld(*e);
  for (auto& c : colliders)
    if (c->owner == e) c->owner = nullptr;
  e->world = nullptr;
  e->rb.reset();
  e->compound.reset();
  std::erase_if(bodies, [e](const std::shared_ptr<BodyEntry>& p) { return p.get() == e; });
  structureDirty = true;
}

void PhysicsWorldImpl::AddCollider(Collider& c) {
  if (c.entry_ && c.entry_->world == this) return;
  auto e = std::make_shared<ColliderEntry>();
  e->world = this;
  e->id = nextId++;
  e->collider = &c;
  e->ref.collider = e.get();
  c.entry_ = e;
  colliders.push_back(std::move(e));
  structureDirty = true;
}

void PhysicsWorldImpl::RemoveCollider(ColliderEntry* e) {
  if (!e || e->world != this) return;
  RemoveObjectOf(*e);
  if (e->owner) {
    // Its shape is in the owner's compound: take the body out before the shape goes.
    RemoveBodyFromWorld(*e->owner);
    e->owner->dirty = true;
    e->owner->children.clear();
    e->owner = nullptr;
  }
  e->shape.reset();
  e->world = nullptr;
  std::erase_if(colliders, [e](const std::shared_ptr<ColliderEntry>& p) { return p.get() == e; });
  structureDirty = true;
}

void PhysicsWorldImpl::AddWheel(WheelCollider& w) {
  std::erase_if(wheels, [](const Handle<WheelCollider>& h) { return !h; });
  for (const auto& h : wheels)
    if (h.get() == &w) return;
  wheels.push_back(&w);
}

BodyEntry* PhysicsWorldImpl::EntryOf(const RigidBody* rb) const {
  if (!rb || !rb->entry_ || rb->entry_->world != this) return nullptr;
  return rb->entry_.get();
}

float PhysicsWorldImpl::EffectiveMass(const RigidBody& rb, Vec3 point, Vec3 dir) {
  BodyEntry* e = rb.LiveEntry();
  if (!e || rb.isKinematic()) return 0;
  const btRigidBody& r = *e->rb;
  btVector3 arm = (ToBt(point) - r.getCenterOfMassPosition()).cross(ToBt(dir));
  btScalar inv = r.getInvMass() + arm.dot(r.getInvInertiaTensorWorld() * arm);
  return inv > 0 ? float(1 / inv) : 0;
}

ColliderEntry* PhysicsWorldImpl::ColliderOf(const btCollisionObject* obj, int childIndex) const {
  if (!obj) return nullptr;
  auto* ref = static_cast<const ObjectRef*>(obj->getUserPointer());
  if (!ref) return nullptr;
  if (ref->collider) return ref->collider;
  if (!ref->body || ref->body->children.empty()) return nullptr;
  const auto& ch = ref->body->children;
  // A concave child can overwrite the child index with a triangle index; the first child is
  // then the best guess.
  if (childIndex < 0 || size_t(childIndex) >= ch.size()) return ch.front();
  return ch[size_t(childIndex)];
}

// ---- Bullet objects ---------------------------------------------------------------------------

void PhysicsWorldImpl::RemoveObjectOf(ColliderEntry& e) {
  if (e.object) {
    world.removeCollisionObject(e.object.get());
    e.object.reset();
  }
}

void PhysicsWorldImpl::RemoveBodyFromWorld(BodyEntry& b) {
  if (b.inWorld && b.rb) world.removeRigidBody(b.rb.get());
  b.inWorld = false;
}

void PhysicsWorldImpl::ResetIfEmpty() {
  // An emptied world (the last scene's objects gone) starts over as a new one would: the
  // broadphase's tree and proxy ids decide the order in which contacts are solved, so a level
  // loaded after another would otherwise settle its contacts a little differently.
  if (world.getNumCollisionObjects() > 0) return;
  broadphase.resetPool(&dispatcher);
  solver.reset();
}

void PhysicsWorldImpl::AddBodyToWorld(BodyEntry& b) {
  if (b.inWorld || !b.rb) return;
  ResetIfEmpty();
  bool kinematic = b.body && b.body->isKinematic();
  world.addRigidBody(b.rb.get(), kinematic ? kGroupKinematic : kGroupDynamic,
                     kinematic ? kKinematicMask : kDynamicMask);
  b.inWorld = true;
}

void PhysicsWorldImpl::RebuildShape(ColliderEntry& e) {
  Collider* c = e.collider.get();
  RemoveObjectOf(e);
  if (e.owner) {
    RemoveBodyFromWorld(*e.owner);
    e.owner->dirty = true;
  }
  e.shape.reset();
  if (!c) return;
  e.shapeScale = c->transform().lossyScale();
  e.shape = BuildShape(e, *c, e.shapeScale, e.shapeOffset, e.volume);
  e.shapeDirty = false;
}

void PhysicsWorldImpl::PlaceColliderObject(ColliderEntry& e) {
  Collider* c = e.collider.get();
  if (!c || !e.shape) return;
  const Transform& t = c->transform();
  btTransform pose = ToBt(t.position() + t.rotation() * e.shapeOffset, t.rotation());
  if (!e.object) {
    e.object = std::make_unique<btCollisionObject>();
    e.object->setCollisionShape(e.shape.get());
    e.object->setUserPointer(&e.ref);
    e.object->setWorldTransform(pose);
    e.object->setInterpolationWorldTransform(pose);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger()) flags = btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT;
    e.object->setCollisionFlags(flags);
    // Static ground counts as asleep, so bodies resting on it cost nothing until they wake;
    // triggers stay awake to notice anything that enters.
    e.object->forceActivationState(c->isTrigger() ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    ResetIfEmpty();
    if (c->isTrigger()) world.addCollisionObject(e.object.get(), kGroupTrigger, kTriggerMask);
    else world.addCollisionObject(e.object.get(), kGroupStatic, kStaticMask);
    return;
  }
  e.object->setWorldTransform(pose);
  e.object->setInterpolationWorldTransform(pose);
  world.updateSingleAabb(e.object.get());
}

void PhysicsWorldImpl::ApplyBodyFlags(BodyEntry& b) {
  RigidBody* rb = b.body.get();
  if (!rb || !b.rb) return;
  btRigidBody& r = *b.rb;
  r.setDamping(0, 0);  // drag is ours (applied before each step)
  int flags = r.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (rb->isKinematic()) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  r.setCollisionFlags(flags);
  if (rb->isKinematic() || rb->neverSleeps() || b.wheelCount > 0) {
    r.forceActivationState(DISABLE_DEACTIVATION);
  } else if (r.getActivationState() == DISABLE_DEACTIVATION) {
    r.forceActivationState(ACTIVE_TAG);
    r.setDeactivationTime(0);
  }
  r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  r.setGravity(rb->useGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
  r.setAngularFactor(
      btVector3(rb->freezeRotationX() ? 0 : 1, rb->freezeRotationY() ? 0 : 1, rb->freezeRotationZ() ? 0 : 1));
}

void PhysicsWorldImpl::RebuildBody(BodyEntry& b) {
  RigidBody* rb = b.body.get();
  if (!rb) return;
  btVector3 lin = ToBt(rb->velocity_), ang = ToBt(rb->angularVelocity_);
  if (b.rb) {
    lin = b.rb->getLinearVelocity();
    ang = b.rb->getAngularVelocity();
  }
  RemoveBodyFromWorld(b);

  const Transform& t = rb->transform();
  Vec3 bodyPos = t.position();
  Quat bodyRot = t.rotation();
  Quat invRot = glm::inverse(bodyRot);

  b.children.clear();
  float totalVolume = 0;
  Vec3 weighted(0);
  for (auto& c : colliders) {
    Collider* col = c->collider.get();
    if (c->owner != &b || !col || col->isTrigger() || !c->shape) continue;
    const Transform& ct = col->transform();
    c->relPos = invRot * (ct.position() - bodyPos);
    c->relRot = invRot * ct.rotation();
    b.children.push_back(c.get());
    Vec3 centre = c->relPos + c->relRot * c->shapeOffset;
    totalVolume += c->volume;
    weighted += centre * c->volume;
  }
  if (rb->comSet_) b.com = rb->com_;
  else b.com = totalVolume > 0 ? weighted / totalVolume : Vec3(0);

  auto compound = std::make_unique<btCompoundShape>(true, int(b.children.size()));
  btScalar mass = rb->isKinematic() ? 0 : btScalar(rb->mass());
  btVector3 inertia(0, 0, 0);
  for (ColliderEntry* c : b.children) {
    Vec3 centre = c->relPos + c->relRot * c->shapeOffset - b.com;
    compound->addChildShape(ToBt(centre, c->relRot), c->shape.get());
    btScalar share = totalVolume > 0 ? mass * c->volume / totalVolume : mass / btScalar(b.children.size());
    inertia += PlacedInertia(*c->shape, share, centre, c->relRot);
  }
  if (mass > 0 && (inertia.x() <= 0 || inertia.y() <= 0 || inertia.z() <= 0)) {
    // No volume to speak of: behave like a 1 m ball so torques still turn it.
    btScalar fallback = mass * btScalar(0.1);
    for (int i = 0; i < 3; ++i)
      if (inertia[i] <= 0) inertia[i] = fallback;
  }

  if (!b.rb) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), inertia);
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserPointer(&b.ref);
  } else {
    b.rb->setCollisionShape(compound.get());
    b.rb->setMassProps(mass, inertia);
    b.rb->updateInertiaTensor();
  }
  b.compound = std::move(compound);

  btTransform pose = ToBt(bodyPos + bodyRot * b.com, bodyRot);
  b.rb->setWorldTransform(pose);
  b.rb->setInterpolationWorldTransform(pose);
  b.rb->setCenterOfMassTransform(pose);
  ApplyBodyFlags(b);
  if (!rb->isKinematic()) {
    b.rb->setLinearVelocity(lin);
    b.rb->setAngularVelocity(ang);
  } else {
    b.rb->setLinearVelocity(btVector3(0, 0, 0));
    b.rb->setAngularVelocity(btVector3(0, 0, 0));
    b.rb->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    b.rb->setInterpolationAngularVelocity(btVector3(0, 0, 0));
  }
  b.rb->updateInertiaTensor();
  AddBodyToWorld(b);
  b.rb->activate(true);
  b.lastVersion = t.version();
  b.dirty = false;
}

// ---- the step ---------------------------------------------------------------------------------

void PhysicsWorldImpl::Sync() {
  if (syncing) return;
  syncing = true;
  const bool all = structureDirty;
  structureDirty = false;
  // Most queries follow one another with nothing moved in between: the colliders' walk is skipped.
  const uint64_t changes = Transform::changes();
  const bool collidersStale = all || shapesChanged || syncedChanges != changes;
  shapesChanged = false;
  syncedChanges = changes;  // what the walk itself moves is looked at next time

  if (collidersStale)
    for (auto& ep : colliders) {
      ColliderEntry& e = *ep;
      Collider* c = e.collider.get();
      if (!c) continue;
      const Transform& t = c->transform();
      uint64_t v = t.version();
      if (!all && !e.shapeDirty && v == e.lastVersion) continue;
      e.lastVersion = v;

      BodyEntry* owner = EntryOf(c->attachedRigidbody());
      if (e.shapeDirty || !e.shape || !Near(t.lossyScale(), e.shapeScale)) {
        RebuildShape(e);
        if (owner) owner->dirty = true;
      }
      if (c->isTrigger()) {
        if (e.owner && e.owner != owner) e.owner->dirty = true;
        e.owner = owner;  // reported as its body; the trigger keeps its own object
        PlaceColliderObject(e);
      } else if (owner) {
        RemoveObjectOf(e);
        if (owner != e.owner) {
          if (e.owner) e.owner->dirty = true;
          owner->dirty = true;
        } else if (RigidBody* rb = owner->body.get()) {
          const Transform& bt = rb->transform();
          Quat invRot = glm::inverse(bt.rotation());
          if (!Near(invRot * (t.position() - bt.position()), e.relPos) || !Near(invRot * t.rotation(), e.relRot))
            owner->dirty = true;
        }
        e.owner = owner;
      } else {
        if (e.owner) {
          RemoveBodyFromWorld(*e.owner);
          e.owner->dirty = true;
        }
        e.owner = nullptr;
        PlaceColliderObject(e);
      }
    }

  for (auto& bp : bodies) {
    BodyEntry& b = *bp;
    RigidBody* rb = b.body.get();
    if (!rb) continue;
    if (b.dirty || !b.rb) {
      RebuildBody(b);
      continue;
    }
    const Transform& t = rb->transform();
    bool moved = t.version() != b.lastVersion;
    if (!moved && !b.hasTargetPos && !b.hasTargetRot) continue;
    Vec3 pos = t.position();
    Quat rot = t.rotation();
    if (!moved) {
      const btTransform& cur = b.rb->getWorldTransform();
      rot = FromBt(cur.getRotation());
      pos = FromBt(cur.getOrigin()) - rot * b.com;
    }
    if (b.hasTargetRot) rot = b.targetRot;
    if (b.hasTargetPos) pos = b.targetPos;
    btTransform pose = ToBt(pos + rot * b.com, rot);
    if (rb->isKinematic()) {
      // Bullet derives the kinematic velocity from the previous pose, so only the target moves.
      b.rb->setWorldTransform(pose);
    } else {
      b.rb->setWorldTransform(pose);
      b.rb->setInterpolationWorldTransform(pose);
      b.rb->activate(true);
    }
    world.updateSingleAabb(b.rb.get());
    b.lastVersion = t.version();
  }
  syncing = false;
}

void PhysicsWorldImpl::Step(float dt) {
  Sync();
  SimulateWheels(dt);
  Sync();  // wheels may have switched bodies to never sleep
  for (auto& bp : bodies) {
    BodyEntry& b = *bp;
    RigidBody* rb = b.body.get();
    if (!rb || !b.rb || !b.inWorld) continue;
    if (!rb->isKinematic() && b.rb->isActive()) {
      btScalar lin = btScalar(1) / (btScalar(1) + btScalar(rb->drag()) * dt);
      btScalar ang = btScalar(1) / (btScalar(1) + btScalar(rb->angularDrag()) * dt);
      b.rb->setLinearVelocity(b.rb->getLinearVelocity() * lin);
      b.rb->setAngularVelocity(b.rb->getAngularVelocity() * ang);
    }
    b.preLinear = b.rb->getLinearVelocity();
    b.preAngular = b.rb->getAngularVelocity();
  }
  world.stepSimulation(dt, 0, dt);
  ++steps;
  WriteBack();
}

void PhysicsWorldImpl::WriteBack() {
  for (auto& bp : bodies) {
    BodyEntry& b = *bp;
    RigidBody* rb = b.body.get();
    if (!rb || !b.rb) continue;
    Transform& t = rb->transform();
    if (rb->isKinematic()) {
      if (b.hasTargetPos || b.hasTargetRot) {
        const btTransform& cur = b.rb->getWorldTransform();
        Quat rot = FromBt(cur.getRotation());
        t.SetPositionAndRotation(FromBt(cur.getOrigin()) - rot * b.com, rot);
      }
    } else if (b.rb->isActive()) {
      const btTransform& cur = b.rb->getWorldTransform();
      Quat rot = glm::normalize(FromBt(cur.getRotation()));
      t.SetPositionAndRotation(FromBt(cur.getOrigin()) - rot * b.com, rot);
    }
    b.hasTargetPos = b.hasTargetRot = false;
    b.lastVersion = t.version();
  }
  // The compound children moved with their bodies; only they are up to date. Static colliders
  // and triggers keep their versions so a trigger on a body is re-placed before the next step.
  for (auto& e : colliders)
    if (Collider* c = e->collider.get(); c && e->owner && !c->isTrigger()) e->lastVersion = c->transform().version();
}

// ---- PhysicsWorld -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_shared<PhysicsWorldImpl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(Vec3 g) {
  impl_->gravity = g;
  impl_->world.setGravity(ToBt(g));
  for (auto& b : impl_->bodies) {
    RigidBody* rb = b->body.get();
    if (!rb || !b->rb) continue;
    b->rb->setGravity(rb->useGravity() ? ToBt(g) : btVector3(0, 0, 0));
    b->rb->activate(true);
  }
}

void PhysicsWorld::OnPhysicsStep(float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  impl_->Step(dt);
  std::vector<PendingEvent> events;
  impl_->FindContacts(events);
  impl_->Deliver(events);
}

bool PhysicsWorld::OnSceneSection(const std::string& key, const Value& section) {
  if (key != "physics") return false;
  const Value& g = section["gravity"];
  if (g.isNull()) return true;
  float v[3];
  std::string error;
  if (ValueToFloats(g, v, 3, error)) SetGravity(Vec3(v[0], v[1], v[2]));
  else Log::Line("physics: gravity " + error + "; kept the current gravity");
  return true;
}

void PhysicsWorld::Sync() { impl_->Sync(); }
int64_t PhysicsWorld::stepCount() const { return impl_->steps; }
int PhysicsWorld::collisionObjectCount() const { return impl_->world.getNumCollisionObjects(); }

}  // namespace engine
