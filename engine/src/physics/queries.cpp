// Scene queries: rays, line casts, sphere casts and sphere overlaps, filtered by layer mask and
// trigger setting per collider (a body's compound may hold colliders of several layers).
#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "world_impl.h"

namespace engine {

// Answers ray, line, sphere-cast and sphere-overlap queries against the current physics world. A
// query gets its world from QueryWorld, which syncs it first unless that is held, then runs a
// Bullet test with a callback that filters in two stages: whole objects in needsCollision, single
// colliders by layer and trigger in addSingleResult. Height fields are kept out of Bullet's convex
// sweep and swept afterwards by FieldSweep, which competes with Bullet's nearest hit through a
// shared fraction. Bad directions, distances or radii give an empty result rather than an error.
bool Physics::queriesHitTriggers = true;

namespace {

// Rays longer than this are cut: Bullet's tree walks lose precision with astronomic lengths.
constexpr float kMaxQueryDistance = 1e6f;

PhysicsWorldImpl* QueryWorld() {
  PhysicsWorldImpl* w = CurrentWorld();
  if (!w) {
    // The static flag limits the message to one for the whole run, so queries made every frame
    // don't flood the log.
    static bool logged = false;
    if (!logged) Log::Line("Physics: no physics world in the current engine; queries find nothing");
    logged = true;
    return nullptr;
  }
  // Syncing first lets the query see changes not yet passed to Bullet. While syncHeld is set, the
  // query takes the world as it stands.
  if (!w->syncHeld) w->Sync();
  return w;
}

// The global switch counts only for UseGlobal and is read at the time of the query.
bool WantTriggers(QueryTriggers t) {
  return t == QueryTriggers::Collide || (t == QueryTriggers::UseGlobal && Physics::queriesHitTriggers);
}

// The part of a query's filter that Bullet can apply per collision object.
bool ObjectAccepted(const btCollisionObject* obj, bool triggers, const BodyEntry* ignore) {
  auto* ref = static_cast<const ObjectRef*>(obj->getUserPointer());
  // An object without a user pointer doesn't belong to a collider or body and can't be reported.
  if (!ref) return false;
  if (ref->collider) {
    const Collider* c = ref->collider->collider.get();
    if (!c || (!triggers && c->isTrigger())) return false;
    // The test for a null ignore is needed: a collider without a body has a null owner, which
    // would otherwise match it and be skipped.
    if (ignore && ref->collider->owner == ignore) return false;
    return true;
  }
  // A body's compound may mix layers and triggers, so only the ignored body is ruled out here. The
  // rest waits for addSingleResult, where the collider that was hit is known.
  return ref->body && ref->body != ignore;
}

// The rigidbody stays unset for a collider without an owner.
RaycastHit MakeHit(const ColliderEntry* e, Vec3 point, Vec3 normal, float distance) {
  RaycastHit h;
  h.point = point;
  h.normal = normal;
  h.distance = distance;
  h.collider = e->collider;
  if (e->owner) h.rigidbody = e->owner->body;
  return h;
}

// Works in two modes. With all set, hits pile up and the ray keeps its full length; otherwise the
// ray is shortened at each accepted hit and hits holds at most one element.
struct RayCallback : btCollisionWorld::RayResultCallback {
  PhysicsWorldImpl* world;
  uint32_t mask;
  bool triggers;
  bool all;
  btVector3 from, to;
  std::vector<std::pair<btScalar, RaycastHit>> hits;

  RayCallback(PhysicsWorldImpl* w, uint32_t m, bool t, bool a, btVector3 f, btVector3 e)
      : world(w), mask(m), triggers(t), all(a), from(f), to(e) {
    m_collisionFilterGroup = kGroupQuery;
    // The mask lets every group through at this level, since layers are checked per collider
    // later.
    m_collisionFilterMask = -1;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!RayResultCallback::needsCollision(proxy)) return false;
    return ObjectAccepted(static_cast<const btCollisionObject*>(proxy->m_clientObject), triggers, nullptr);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // Bullet's triangle index is passed on so that ColliderOf can tell which collider of the
    // object was hit; -1 stands for no shape information.
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderEntry* e = world->ColliderOf(r.m_collisionObject, index);
    // Returning the unchanged fraction leaves the ray as long as it was, so a rejected collider
    // doesn't hide those behind it.
    if (!e || !LayerAccepted(e, mask) || (!triggers && e->collider->isTrigger())) return m_closestHitFraction;
    // Bullet may give the normal in the object's own space. Only the rotation is applied, as a
    // normal has no position.
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    btVector3 p = from.lerp(to, r.m_hitFraction);
    RaycastHit h = MakeHit(e, FromBt(p), FromBt(n.normalized()), float((p - from).length()));
    if (all) {
      hits.emplace_back(r.m_hitFraction, h);
      return m_closestHitFraction;
    }
    // Lowering m_closestHitFraction below makes Bullet look only for nearer hits, so a later
    // report may replace the stored one.
    hits.clear();
    hits.emplace_back(r.m_hitFraction, h);
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    return r.m_hitFraction;
  }
};

// A sphere swept through the triangles of a height field, each in closed form: its face, then its
// edges and corners. Bullet's general cast runs an iterative convex solver on every triangle, and
// the wheels sweep the ground four times a step. Works in the field's own space.
struct FieldSweep final : btTriangleCallback {
  btVector3 from, dir;  // dir is unit length
  btScalar radius;
  // Starts at the allowed distance and only shrinks, because Take is called solely with a t below
  // it. The order in which triangles arrive therefore doesn't decide which distance wins.
  btScalar best;  // nearest contact so far, as distance along dir
  bool found = false;
  btVector3 point, normal;
  int triangle = -1;

  FieldSweep(btVector3 f, btVector3 d, btScalar r, btScalar maxDistance)
      : from(f), dir(d), radius(r), best(maxDistance) {}

  // Tests corners and edges before the interior. The final division has no zero check and relies
  // on processTriangle having dropped triangles without area.
  static btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
    btVector3 ab = b - a, ac = c - a, ap = p - a;
    btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    btVector3 bp = p - b;
    btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    btVector3 cp = p - c;
    btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    btScalar denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
  }

  void Take(btScalar t, const btVector3& contact, int index) {
    best = t;
    found = true;
    point = contact;
    btVector3 n = from + dir * t - contact;
    // The normal runs from the contact to the sphere's centre at the moment of touch. Up is used
    // when the two coincide and leave no direction.
    normal = n.length2() > 0 ? n.normalized() : btVector3(0, 1, 0);
    triangle = index;
  }

  // First touch of the sphere on a segment's side: a ray against a cylinder of the radius.
  void Edge(const btVector3& p0, const btVector3& p1, int index) {
    btVector3 e = p1 - p0, m = from - p0;
    btScalar ee = e.dot(e), ed = e.dot(dir), em = e.dot(m);
    // With dir of unit length, the distance to the edge's line equals the radius where a*t*t +
    // 2*b*t + c = 0. All three terms are multiplied by ee, which avoids dividing by it. The
    // smaller root is the first touch.
    btScalar a = ee - ed * ed;
    if (ee <= 0 || a <= 1e-12 * ee) return;  // moving along the edge: its corners decide
    btScalar b = ee * m.dot(dir) - em * ed;
    btScalar c = ee * (m.dot(m) - radius * radius) - em * em;
    btScalar disc = b * b - a * c;
    if (c < 0 || b >= 0 || disc < 0) return;  // starts inside, moves away, or passes by
    btScalar t = (-b - std::sqrt(disc)) / a;
    if (t < 0 || t >= best) return;
    // s is the touch's position along the edge. Outside 0 to 1 the line was met beyond the edge's
    // ends, where Corner decides.
    btScalar s = (em + t * ed) / ee;
    if (s < 0 || s > 1) return;
    Take(t, p0 + e * s, index);
  }

  // A ray against a sphere of the radius around v; dir is unit length, so the quadratic's first
  // factor is 1. Starting 5 before v and heading straight at it with radius 1, b = -5, c = 24 and
  // disc = 1 give t = 4.
  void Corner(const btVector3& v, int index) {
    btVector3 m = from - v;
    btScalar b = m.dot(dir), c = m.dot(m) - radius * radius;
    if (c < 0 || b >= 0) return;
    btScalar disc = b * b - c;
    if (disc < 0) return;
    btScalar t = -b - std::sqrt(disc);
    if (t < 0 || t >= best) return;
    Take(t, v, index);
  }

  void processTriangle(btVector3* tri, int, int index) override {
    const btVector3 &a = tri[0], &b = tri[1], &c = tri[2];
    btVector3 n = (b - a).cross(c - a);
    // A triangle with practically no area has no usable normal, and normalizing it would divide by
    // about zero.
    if (n.length2() <= 1e-20) return;
    n.normalize();
    btScalar d0 = n.dot(from - a);
    if (d0 < 0) n = -n, d0 = -d0;  // both sides are solid; face the sphere's side
    // A sweep that starts in contact finds nothing here, as with Bullet's cast.
    if (d0 <= radius && (ClosestOnTriangle(from, a, b, c) - from).length2() <= radius * radius) return;
    // This is how much nearer the plane comes per unit of travel: 1 when heading straight at it, 0
    // when moving parallel.
    btScalar approach = -n.dot(dir);
    if (d0 > radius && approach <= 0) return;  // never nearer to the plane than now
    if (d0 > radius) {
      // The centre has to cover d0 - radius towards the plane. With d0 = 3, radius 1 and approach
      // 0.5, the touch comes at t = 4.
      btScalar t = (d0 - radius) / approach;
      if (t >= best) return;  // the face is the first thing the sphere can meet
      // q is where the sphere first meets the plane. If it lies in the triangle, within a small
      // tolerance for rounding, no edge or corner can be met earlier and the rest is skipped.
      btVector3 q = from + dir * t - n * radius;
      if ((ClosestOnTriangle(q, a, b, c) - q).length2() <= 1e-12) return Take(t, q, index);
    }
    // Reached when the sphere meets the plane outside the triangle, or already cuts the plane
    // beside it. Then only the border can be touched first; Take keeps the nearest of the six
    // results.
    Edge(a, b, index);
    Edge(b, c, index);
    Edge(c, a, index);
    Corner(a, index);
    Corner(b, index);
    Corner(c, index);
  }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  PhysicsWorldImpl* world;
  uint32_t mask;
  bool triggers;
  const BodyEntry* ignore;
  bool found = false;
  // The nearest hit as a share of the whole sweep, from 0 to 1. Bullet's results and SweepFields
  // both lower it, so the two can be compared.
  btScalar fraction = 1;
  RaycastHit hit;
  // Height fields met by the broadphase, swept afterwards by FieldSweep.
  mutable std::vector<const btCollisionObject*> fields;

  SweepCallback(PhysicsWorldImpl* w, uint32_t m, bool t, const BodyEntry* i)
      : world(w), mask(m), triggers(t), ignore(i) {
    m_collisionFilterGroup = kGroupQuery;
    m_collisionFilterMask = -1;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ConvexResultCallback::needsCollision(proxy)) return false;
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!ObjectAccepted(obj, triggers, ignore)) return false;
    // Returning false keeps Bullet's own cast off the height field, and the object is noted for
    // SweepFields. This method is const, which is why fields is mutable.
    if (obj->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) {
      fields.push_back(obj);
      return false;
    }
    return true;
  }
  // Sweeps the sphere through the height fields the broadphase found; a nearer touch than Bullet's
  // own result replaces it.
  void SweepFields(const btVector3& origin, const btVector3& dir, btScalar len, btScalar radius) {
    for (const btCollisionObject* obj : fields) {
      ColliderEntry* e = world->ColliderOf(obj, -1);
      if (!e || !LayerAccepted(e, mask) || (!triggers && e->collider->isTrigger())) continue;
      auto* shape = static_cast<const btHeightfieldTerrainShape*>(obj->getCollisionShape());
      const btTransform& pose = obj->getWorldTransform();
      // The sweep moves into the field's space. A rotation's transpose is its inverse and keeps
      // lengths, so d stays a unit vector and distances hold in both spaces.
      btVector3 from = pose.invXform(origin);
      btVector3 d = pose.getBasis().transpose() * dir;
      // The field's collision margin is added to the sphere, so contact is found at the margin's
      // distance from the triangles.
      btScalar r = radius + shape->getMargin();
      // Nothing beyond the nearest hit so far matters: with len 10 and a Bullet hit at fraction
      // 0.4, only the first 4 units are swept.
      btScalar limit = std::min(len, fraction * len);
      FieldSweep sweep(from, d, r, limit);
      // The search box spans the start and end of the sweep and is widened by r on every side.
      // Without the padding, triangles touched only by the sphere's flank would be missed.
      btVector3 to = from + d * limit, pad(r, r, r);
      btVector3 lo = from, hi = from;
      lo.setMin(to);
      hi.setMax(to);
      shape->processAllTriangles(&sweep, lo - pad, hi + pad);
      if (!sweep.found || sweep.best >= limit) continue;
      ColliderEntry* hitEntry = world->ColliderOf(obj, sweep.triangle);
      // If the triangle doesn't lead to a collider, the entry found for the whole field is
      // reported.
      if (!hitEntry) hitEntry = e;
      hit = MakeHit(hitEntry, FromBt(pose * sweep.point), FromBt((pose.getBasis() * sweep.normal).normalized()), 0);
      fraction = sweep.best / len;
      m_closestHitFraction = fraction;
      found = true;
    }
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderEntry* e = world->ColliderOf(r.m_hitCollisionObject, index);
    if (!e || !LayerAccepted(e, mask) || (!triggers && e->collider->isTrigger())) return m_closestHitFraction;
    // A hit farther than the stored one must not replace it; one at an equal fraction does.
    if (r.m_hitFraction > fraction) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Despite its name, Bullet fills m_hitPointLocal with a world-space point in convex sweeps, so
    // it isn't transformed. The distance is left at 0 here and set by SphereCastIgnoring.
    hit = MakeHit(e, FromBt(r.m_hitPointLocal), FromBt(n.normalized()), 0);
    fraction = r.m_hitFraction;
    m_closestHitFraction = r.m_hitFraction;
    found = true;
    return r.m_hitFraction;
  }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  PhysicsWorldImpl* world;
  const btCollisionObject* probe;
  uint32_t mask;
  bool triggers;
  std::vector<ColliderEntry*> found;

  OverlapCallback(PhysicsWorldImpl* w, const btCollisionObject* p, uint32_t m, bool t)
      : world(w), probe(p), mask(m), triggers(t) {
    m_collisionFilterGroup = kGroupQuery;
    m_collisionFilterMask = -1;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ContactResultCallback::needsCollision(proxy)) return false;
    return ObjectAccepted(static_cast<const btCollisionObject*>(proxy->m_clientObject), triggers, nullptr);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bullet also reports pairs that are merely close. A positive distance means a gap, so only
    // touching or overlapping colliders count.
    if (cp.getDistance() > 0) return 0;
    // The probe can arrive as either side of the pair, and the index must be taken from the other
    // side.
    bool probeIs0 = w0->getCollisionObject() == probe;
    const btCollisionObject* other = probeIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderEntry* e = world->ColliderOf(other, probeIs0 ? index1 : index0);
    if (!e || !LayerAccepted(e, mask) || (!triggers && e->collider->isTrigger())) return 0;
    // Bullet may report several contacts for one collider, yet it has to appear in the result
    // once.
    if (std::find(found.begin(), found.end(), e) == found.end()) found.push_back(e);
    return 0;
  }
};

// Guards the normalize calls: NaN and infinite components fail, as does a vector of length 1e-6 or
// less.
bool UsableDirection(Vec3 d) {
  return std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z) && glm::dot(d, d) > 1e-12f;
}

}  // namespace

// Without a world, ordinary Earth gravity along -y is returned, so callers still get a usable
// vector.
Vec3 Physics::gravity() {
  PhysicsWorldImpl* w = CurrentWorld();
  return w ? w->gravity : Vec3(0, -9.81f, 0);
}

void Physics::SetGravity(Vec3 g) {
  if (!Engine::HasCurrent()) return;
  if (PhysicsWorld* w = Engine::Current().system<PhysicsWorld>()) w->SetGravity(g);
}

std::vector<RaycastHit> Physics::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                            QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  PhysicsWorldImpl* w = QueryWorld();
  // Written as a negated comparison so that a NaN distance is refused along with zero and negative
  // ones.
  if (!w || !UsableDirection(direction) || !(maxDistance > 0)) return out;
  // An infinite maxDistance is accepted and cut here, which keeps the end point finite.
  float len = std::min(maxDistance, kMaxQueryDistance);
  btVector3 from = ToBt(origin), to = ToBt(origin + glm::normalize(direction) * len);
  RayCallback cb(w, layerMask, WantTriggers(triggers), true, from, to);
  w->world.rayTest(from, to, cb);
  // Bullet reports hits in no useful order. Sorting by fraction puts the nearest first, and the
  // stable sort leaves equal fractions in the order they were reported.
  std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [f, h] : cb.hits) out.push_back(h);
  return out;
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                      QueryTriggers triggers) {
  PhysicsWorldImpl* w = QueryWorld();
  if (!w || !UsableDirection(direction) || !(maxDistance > 0)) return false;
  float len = std::min(maxDistance, kMaxQueryDistance);
  btVector3 from = ToBt(origin), to = ToBt(origin + glm::normalize(direction) * len);
  RayCallback cb(w, layerMask, WantTriggers(triggers), false, from, to);
  w->world.rayTest(from, to, cb);
  // On a miss the caller's hit is left untouched.
  if (cb.hits.empty()) return false;
  hit = cb.hits.front().second;
  return true;
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  RaycastHit unused;
  return Raycast(origin, direction, unused, maxDistance, layerMask, triggers);
}

bool Physics::Linecast(Vec3 from, Vec3 to, RaycastHit& hit, uint32_t layerMask, QueryTriggers triggers) {
  Vec3 d = to - from;
  float len = glm::length(d);
  // Equal end points give no direction, and a NaN length fails the same test. Raycast also refuses
  // lengths up to 1e-6.
  if (!(len > 0)) return false;
  return Raycast(from, d, hit, len, layerMask, triggers);
}

// Like a public sphere cast, but it can leave out one body and takes the trigger choice already
// resolved. The radius must be above zero, unlike in OverlapSphere.
bool SphereCastIgnoring(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                        uint32_t layerMask, bool triggers, const RigidBody* ignore) {
  PhysicsWorldImpl* w = QueryWorld();
  if (!w || !UsableDirection(direction) || !(maxDistance > 0) || !(radius > 0) || !std::isfinite(radius)) return false;
  float len = std::min(maxDistance, kMaxQueryDistance);
  Vec3 dir = glm::normalize(direction);
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * len));
  SweepCallback cb(w, layerMask, triggers, w->EntryOf(ignore));
  w->world.convexSweepTest(&sphere, from, to, cb);
  // Has to follow convexSweepTest, which fills the list of fields and sets the fraction that a
  // field touch must beat.
  cb.SweepFields(from.getOrigin(), ToBt(dir), len, radius);
  if (!cb.found) return false;
  hit = cb.hit;
  // The distance is how far the sphere's centre travels, not how far away the contact point is:
  // fraction 0.25 of an 8 unit sweep gives 2.
  hit.distance = float(cb.fraction) * len;
  return true;
}

bool Physics::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                         uint32_t layerMask, QueryTriggers triggers) {
  return SphereCastIgnoring(origin, radius, direction, hit, maxDistance, layerMask, WantTriggers(triggers), nullptr);
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, uint32_t layerMask, QueryTriggers triggers) {
  std::vector<Collider*> out;
  PhysicsWorldImpl* w = QueryWorld();
  if (!w || !(radius >= 0) || !std::isfinite(radius)) return out;
  // A zero radius is allowed and acts as a point test, with a tiny sphere standing in for the
  // point.
  btSphereShape sphere(std::max(radius, 1e-4f));
  // The probe lives only for this call and is never added to the world; contactTest compares it
  // with the objects there.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  OverlapCallback cb(w, &probe, layerMask, WantTriggers(triggers));
  w->world.contactTest(&probe, cb);
  // Sorting by id makes the order of the result independent of the order in which Bullet found the
  // contacts.
  std::sort(cb.found.begin(), cb.found.end(),
            [](const ColliderEntry* a, const ColliderEntry* b) { return a->id < b->id; });
  for (ColliderEntry* e : cb.found)
    if (Collider* c = e->collider.get()) out.push_back(c);
  return out;
}

}  // namespace engine
