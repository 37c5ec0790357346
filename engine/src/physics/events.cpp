// Collision-begin and trigger-enter notifications: new touching pairs are found in Bullet's
// contact manifolds after each step and delivered once per pair.
//
// Who hears about a pair: for each side, the components of the collider's object and, when the
// collider belongs to a body on another object, the components of the body's object too. A
// trigger tells its own side (with the entering collider) and the entering side (with the
// trigger).
#include <algorithm>
#include <map>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "world_impl.h"

namespace engine {

/// The only way into the protected notification hooks of components.
class PhysicsDispatch {
 public:
  static void CollisionBegin(Component& c, const Collision& collision) { c.OnCollisionBegin(collision); }
  static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
};

namespace {

// Resting contacts hover around zero separation; this much counts as touching.
constexpr btScalar kTouchDistance = 0.01;

struct PairData {
  bool trigger = false;
  ColliderEntry* a = nullptr;  // smaller id
  ColliderEntry* b = nullptr;
  std::vector<ContactPoint> contacts;  // normals from b towards a
  Vec3 velocityA{0}, velocityB{0};
  bool haveVelocity = false;
};

Vec3 PreStepVelocity(const ColliderEntry* e, const btVector3& worldPoint) {
  const BodyEntry* b = e ? e->owner : nullptr;
  if (!b || !b->rb || e->collider->isTrigger()) return Vec3(0);
  btVector3 rel = worldPoint - b->rb->getCenterOfMassPosition();
  return FromBt(b->preLinear + b->preAngular.cross(rel));
}

// The objects that hear about `collider`'s side of a pair: its own, then its body's.
std::vector<SceneObject*> Listeners(Collider* collider, RigidBody* body) {
  std::vector<SceneObject*> out;
  if (!collider) return out;
  out.push_back(&collider->object());
  if (body && &body->object() != &collider->object()) out.push_back(&body->object());
  return out;
}

template <class Fn>
void ForEachListeningComponent(const std::vector<SceneObject*>& objects, Fn fn) {
  for (SceneObject* o : objects) {
    // Snapshot as handles: a callback may destroy or add components.
    std::vector<Handle<Component>> comps;
    for (const auto& c : o->components()) comps.emplace_back(c.get());
    for (const auto& h : comps) {
      Component* c = h.get();
      if (!c || !c->isActiveAndEnabled()) continue;
      fn(*c);
    }
  }
}

}  // namespace

void PhysicsWorldImpl::FindContacts(std::vector<PendingEvent>& out) {
  std::map<std::pair<uint64_t, uint64_t>, PairData> now;
  for (auto& b : bodies) b->touchingContacts = 0;
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ColliderEntry* e0 = ColliderOf(m->getBody0(), pt.m_index0);
      ColliderEntry* e1 = ColliderOf(m->getBody1(), pt.m_index1);
      if (!e0 || !e1 || e0 == e1 || !e0->collider || !e1->collider) continue;
      bool trigger = e0->collider->isTrigger() || e1->collider->isTrigger();
      if (pt.getDistance() > (trigger ? btScalar(0) : kTouchDistance)) continue;
      if (!trigger) {
        if (e0->owner) e0->owner->touchingContacts++;
        if (e1->owner && e1->owner != e0->owner) e1->owner->touchingContacts++;
      }
      bool swap = e1->id < e0->id;
      ColliderEntry* a = swap ? e1 : e0;
      ColliderEntry* b = swap ? e0 : e1;
      PairData& p = now[{a->id, b->id}];
      p.trigger = trigger;
      p.a = a;
      p.b = b;
      // Bullet's normal points from body1 towards body0.
      btVector3 normalTowardsA = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
      btVector3 mid = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5);
      p.contacts.push_back({FromBt(mid), FromBt(normalTowardsA), float(pt.getDistance()), a->collider, b->collider});
      if (!p.haveVelocity) {
        p.velocityA = PreStepVelocity(a, mid);
        p.velocityB = PreStepVelocity(b, mid);
        p.haveVelocity = true;
      }
    }
  }
  std::set<std::pair<uint64_t, uint64_t>> keys;
  for (auto& [key, p] : now) {
    keys.insert(key);
    if (touching.count(key)) continue;
    PendingEvent ev;
    ev.trigger = p.trigger;
    ev.a = p.a->collider;
    ev.b = p.b->collider;
    if (p.a->owner) ev.bodyA = p.a->owner->body;
    if (p.b->owner) ev.bodyB = p.b->owner->body;
    ev.contactsForA = std::move(p.contacts);
    ev.velocityA = p.velocityA;
    ev.velocityB = p.velocityB;
    out.push_back(std::move(ev));
  }
  touching = std::move(keys);
}

void PhysicsWorldImpl::Deliver(const std::vector<PendingEvent>& events) {
  for (const PendingEvent& ev : events) {
    if (ev.trigger) {
      // Each side hears about the other collider, provided it still exists.
      auto tell = [](const Handle<Collider>& self, const Handle<RigidBody>& body, const Handle<Collider>& other) {
        Collider* s = self.get();
        if (!s || !other) return;
        ForEachListeningComponent(Listeners(s, body.get()), [&](Component& c) {
          Engine::Guarded("OnTriggerEnter", &c, [&] {
            if (Collider* o = other.get()) PhysicsDispatch::TriggerEnter(c, *o);
          });
        });
      };
      tell(ev.a, ev.bodyA, ev.b);
      tell(ev.b, ev.bodyB, ev.a);
      continue;
    }
    auto tell = [](const Handle<Collider>& self, const Handle<RigidBody>& body, const Handle<Collider>& other,
                   const Handle<RigidBody>& otherBody, Vec3 selfVel, Vec3 otherVel,
                   std::vector<ContactPoint> contacts) {
      Collider* s = self.get();
      Collider* o = other.get();
      if (!s || !o) return;
      Collision col;
      col.collider = other;
      col.rigidbody = otherBody;
      col.object = &o->object();
      col.relativeVelocity = otherVel - selfVel;
      col.contacts = std::move(contacts);
      ForEachListeningComponent(Listeners(s, body.get()), [&](Component& c) {
        Engine::Guarded("OnCollisionBegin", &c, [&] { PhysicsDispatch::CollisionBegin(c, col); });
      });
    };
    std::vector<ContactPoint> forB = ev.contactsForA;
    for (ContactPoint& p : forB) {
      p.normal = -p.normal;
      std::swap(p.thisCollider, p.otherCollider);
    }
    tell(ev.a, ev.bodyA, ev.b, ev.bodyB, ev.velocityA, ev.velocityB, ev.contactsForA);
    tell(ev.b, ev.bodyB, ev.a, ev.bodyA, ev.velocityB, ev.velocityA, std::move(forB));
  }
}

}  // namespace engine
