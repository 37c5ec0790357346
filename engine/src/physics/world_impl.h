#pragma once
// Bullet behind the physics components. Only files of engine/src/physics include this.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

struct PhysicsWorldImpl;
struct BodyEntry;

// Collision filter groups: who may pair with whom in the broadphase.
enum FilterGroup : int {
  kGroupDynamic = 1,
  kGroupKinematic = 2,
  kGroupStatic = 4,
  kGroupTrigger = 8,
  kGroupQuery = 16,
};

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(float(v.x()), float(v.y()), float(v.z())); }
inline Quat FromBt(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }
inline btTransform ToBt(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }

/// What a Bullet collision object's user pointer leads to: a body's compound or one collider.
struct ObjectRef {
  BodyEntry* body = nullptr;
  struct ColliderEntry* collider = nullptr;
};

/// A collider's Bullet shape and, when static or a trigger, its own collision object.
struct ColliderEntry {
  PhysicsWorldImpl* world = nullptr;
  uint64_t id = 0;  // world-assigned, in registration order (keeps runs repeatable)
  Handle<Collider> collider;
  bool shapeDirty = true;
  bool registered = false;
  std::unique_ptr<btCollisionShape> shape;
  // Data the shape points into; kept as long as the shape.
  std::vector<float> heights;
  std::unique_ptr<btTriangleMesh> mesh;
  Vec3 shapeScale{1};
  /// Pose of the shape relative to the object (centre offsets, heightfield centring).
  Vec3 shapeOffset{0};

  BodyEntry* owner = nullptr;  // the body whose compound holds this shape, or null
  // Static colliders and triggers get their own object.
  std::unique_ptr<btCollisionObject> object;
  ObjectRef ref;
  uint64_t lastVersion = 0;
  float volume = 0;  // for the centre of mass
  // Pose relative to the owner body's object when the compound was built.
  Vec3 relPos{0};
  Quat relRot{1, 0, 0, 0};

  ~ColliderEntry() {
    object.reset();
    shape.reset();  // before the data it reads
  }
};

struct BodyEntry {
  PhysicsWorldImpl* world = nullptr;
  uint64_t id = 0;
  Handle<RigidBody> body;
  bool dirty = true;  // compound or mass properties need rebuilding
  bool inWorld = false;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderEntry*> children;  // compound child order
  std::unique_ptr<btRigidBody> rb;
  ObjectRef ref;
  Vec3 com{0};  // local centre of mass in use
  uint64_t lastVersion = 0;
  std::vector<uint64_t> childVersions;
  // Pending kinematic / teleport targets.
  bool hasTargetPos = false, hasTargetRot = false;
  Vec3 targetPos{0};
  Quat targetRot{1, 0, 0, 0};
  // Velocities before the last step, for collision relative velocities.
  btVector3 preLinear{0, 0, 0}, preAngular{0, 0, 0};
  int wheelCount = 0;
  /// Solid contact points with other colliders found after the last step.
  int touchingContacts = 0;
};

/// A new touching pair (or trigger overlap) found after a step, delivered once.
struct PendingEvent {
  bool trigger = false;
  Handle<Collider> a, b;
  Handle<RigidBody> bodyA, bodyB;
  std::vector<ContactPoint> contactsForA;  // normals point from b towards a
  Vec3 velocityA{0}, velocityB{0};         // at the first contact, before the step
};

struct PhysicsWorldImpl {
  PhysicsWorldImpl();
  ~PhysicsWorldImpl();

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Vec3 gravity{0, -9.81f, 0};
  int64_t steps = 0;
  uint64_t nextId = 1;

  std::vector<std::shared_ptr<BodyEntry>> bodies;         // registration order
  std::vector<std::shared_ptr<ColliderEntry>> colliders;  // registration order
  bool structureDirty = true;
  // What the colliders' walk in Sync needs to look again: a shape changed, or a transform moved
  // since the last walk (Transform::changes()).
  bool shapesChanged = true;
  uint64_t syncedChanges = ~uint64_t(0);

  // Touching pairs of the last step (ids, smaller first) and trigger overlaps.
  std::set<std::pair<uint64_t, uint64_t>> touching;
  std::vector<Handle<WheelCollider>> wheels;
  bool syncing = false;
  // Set while the wheels cast against a world synced just before them: their casts skip the sync.
  bool syncHeld = false;

  // ---- registration (components call these) ----
  void AddBody(RigidBody& rb);
  void RemoveBody(BodyEntry* e);
  void AddCollider(Collider& c);
  void RemoveCollider(ColliderEntry* e);

  // ---- per step ----
  void Sync();
  void Step(float dt);
  void WriteBack();
  void FindContacts(std::vector<PendingEvent>& out);
  void Deliver(const std::vector<PendingEvent>& events);
  void AddWheel(WheelCollider& w);
  /// The mass a push along `dir` at `point` meets (translation and rotation together); 0 for a
  /// body that is not simulated or kinematic.
  static float EffectiveMass(const RigidBody& rb, Vec3 point, Vec3 dir);
  BodyEntry* EntryOf(const RigidBody* rb) const;

  // ---- helpers ----
  void RebuildShape(ColliderEntry& e);
  void RebuildBody(BodyEntry& b);
  void PlaceColliderObject(ColliderEntry& e);
  void RemoveObjectOf(ColliderEntry& e);
  void RemoveBodyFromWorld(BodyEntry& b);
  void AddBodyToWorld(BodyEntry& b);
  /// Before the first object goes into an empty world: back to the state of a new world.
  void ResetIfEmpty();
  void ApplyBodyFlags(BodyEntry& b);
  ColliderEntry* ColliderOf(const btCollisionObject* obj, int childIndex) const;
  void SimulateWheels(float dt);
};

/// Shape of one collider in its own frame, scaled (defined in shapes.cpp).
std::unique_ptr<btCollisionShape> BuildShape(ColliderEntry& e, const Collider& c, Vec3 lossyScale, Vec3& offset,
                                             float& volume);

/// The current engine's physics world, or nullptr (no engine or no world).
PhysicsWorldImpl* CurrentWorld();

struct RaycastHit;
/// A sphere cast that skips one body's colliders (the wheel's own car).
bool SphereCastIgnoring(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                        uint32_t layerMask, bool triggers, const RigidBody* ignore);

/// Layer mask test for a collider entry.
bool LayerAccepted(const ColliderEntry* e, uint32_t mask);

}  // namespace engine
