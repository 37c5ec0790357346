#pragma once
// Scene queries on the current engine's physics world, and the registration of the physics
// component types.
#include <cstdint>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

/// Registers RigidBody, the colliders and WheelCollider with the component registry.
void RegisterPhysicsTypes();

/// Whether a query reports trigger colliders.
enum class QueryTriggers {
  UseGlobal = 0,  // Physics::queriesHitTriggers decides
  Ignore = 1,
  Collide = 2,
};

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0, 1, 0};
  /// From the ray's origin to the hit point (metres).
  float distance = 0;
  Handle<Collider> collider;
  Handle<RigidBody> rigidbody;  // empty for static colliders
};

class Physics {
 public:
  /// Used by queries that pass QueryTriggers::UseGlobal. Default true.
  static bool queriesHitTriggers;

  static Vec3 gravity();
  static void SetGravity(Vec3 g);

  /// Closest hit along a ray. `direction` need not be unit length; a zero direction hits nothing.
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = 1e30f,
                      uint32_t layerMask = Layers::kDefaultRaycastMask,
                      QueryTriggers triggers = QueryTriggers::UseGlobal);
  static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = 1e30f,
                      uint32_t layerMask = Layers::kDefaultRaycastMask,
                      QueryTriggers triggers = QueryTriggers::UseGlobal);
  /// Every hit along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = 1e30f,
                                            uint32_t layerMask = Layers::kDefaultRaycastMask,
                                            QueryTriggers triggers = QueryTriggers::UseGlobal);
  /// A ray from `from` to `to`.
  static bool Linecast(Vec3 from, Vec3 to, RaycastHit& hit, uint32_t layerMask = Layers::kDefaultRaycastMask,
                       QueryTriggers triggers = QueryTriggers::UseGlobal);
  /// A sphere swept along a ray; `hit.distance` is how far the sphere's centre travelled.
  static bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance = 1e30f,
                         uint32_t layerMask = Layers::kDefaultRaycastMask,
                         QueryTriggers triggers = QueryTriggers::UseGlobal);
  /// Every collider whose shape overlaps the sphere (exact shapes, not bounding boxes).
  static std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = Layers::kAll,
                                              QueryTriggers triggers = QueryTriggers::UseGlobal);
};

}  // namespace engine
