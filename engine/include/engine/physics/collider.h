#pragma once
// Colliders: the shapes the physics world collides and queries. A collider belongs to the
// nearest RigidBody on its object or an ancestor; without one it is static. Shapes follow the
// object's world pose and lossy scale.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/mesh.h"
#include "engine/core/object.h"

namespace engine {

class RigidBody;
template <class C>
class TypeBuilder;
struct ColliderEntry;

/// One point of a contact, in world space.
struct ContactPoint {
  Vec3 point{0};
  /// Points from the other collider towards the receiving one.
  Vec3 normal{0, 1, 0};
  /// Negative while the shapes overlap (metres).
  float separation = 0;
  Handle<Collider> thisCollider;
  Handle<Collider> otherCollider;
};

/// What OnCollisionBegin receives: the other side of a new touching pair.
struct Collision {
  Handle<Collider> collider;    // the other collider
  Handle<RigidBody> rigidbody;  // its body, empty for a static collider
  Handle<SceneObject> object;   // the other collider's object
  /// Velocity of the other side minus this side at the first contact point, taken before the
  /// step that found the contact (m/s, world axes).
  Vec3 relativeVelocity{0};
  std::vector<ContactPoint> contacts;
};

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  /// The object's layer (0..31).
  int layer() const;
  /// The nearest enabled RigidBody on this object or an ancestor, or nullptr (static).
  RigidBody* attachedRigidbody() const;
  /// World-space bounding box of the shape.
  Bounds bounds() const;
  /// The point on (or in) the shape closest to `worldPoint`; the point itself when inside.
  /// Exact for box, sphere, capsule and mesh; terrain projects vertically onto its surface.
  virtual Vec3 ClosestPoint(Vec3 worldPoint) const = 0;

  /// The shape changed: the physics world rebuilds it before the next step or query.
  void MarkShapeChanged();

 protected:
  Collider() = default;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// Bounds in the collider's local frame (before the object's scale).
  virtual Bounds LocalBounds() const = 0;

  /// Fields every collider type registers (the base itself is abstract).
  template <class C>
  static void ReflectCommon(TypeBuilder<C>& t);

 private:
  friend struct PhysicsWorldImpl;
  bool isTrigger_ = false;
  std::shared_ptr<ColliderEntry> entry_;
};

class BoxCollider final : public Collider {
 public:
  static void Reflect(TypeBuilder<BoxCollider>& t);
  Vec3 center() const { return center_; }
  Vec3 size() const { return size_; }
  void SetCenter(Vec3 c);
  /// Full edge lengths in local metres; negative values are taken as their magnitude.
  void SetSize(Vec3 s);
  Vec3 ClosestPoint(Vec3 worldPoint) const override;

 protected:
  Bounds LocalBounds() const override { return {center_, glm::abs(size_) * 0.5f}; }

 private:
  Vec3 center_{0};
  Vec3 size_{1};
};

class SphereCollider final : public Collider {
 public:
  static void Reflect(TypeBuilder<SphereCollider>& t);
  Vec3 center() const { return center_; }
  float radius() const { return radius_; }
  void SetCenter(Vec3 c);
  void SetRadius(float r);
  /// Radius in world metres (scaled by the largest scale axis).
  float worldRadius() const;
  Vec3 ClosestPoint(Vec3 worldPoint) const override;

 protected:
  Bounds LocalBounds() const override { return {center_, Vec3(radius_)}; }

 private:
  Vec3 center_{0};
  float radius_ = 0.5f;
};

/// A capsule along one local axis: 0 = X, 1 = Y (default), 2 = Z. `height` includes both caps.
class CapsuleCollider final : public Collider {
 public:
  static void Reflect(TypeBuilder<CapsuleCollider>& t);
  Vec3 center() const { return center_; }
  float radius() const { return radius_; }
  float height() const { return height_; }
  int direction() const { return direction_; }
  void SetCenter(Vec3 c);
  void SetRadius(float r);
  void SetHeight(float h);
  /// Values outside 0..2 are logged and ignored.
  void SetDirection(int axis);
  /// World radius and half distance between the cap centres.
  void WorldSize(float& radius, float& halfSegment) const;
  Vec3 ClosestPoint(Vec3 worldPoint) const override;

 protected:
  Bounds LocalBounds() const override;

 private:
  Vec3 center_{0};
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = 1;
};

/// A static triangle mesh. On a moving body it only collides with convex shapes.
class MeshCollider final : public Collider {
 public:
  static void Reflect(TypeBuilder<MeshCollider>& t);
  const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<Mesh> mesh);
  Vec3 ClosestPoint(Vec3 worldPoint) const override;

 protected:
  Bounds LocalBounds() const override;

 private:
  std::shared_ptr<Mesh> mesh_;
};

/// A heightfield. Sample (i, j) of the data lies at local (i * cellSize, height, j * cellSize).
class TerrainCollider final : public Collider {
 public:
  static void Reflect(TypeBuilder<TerrainCollider>& t);
  const std::shared_ptr<TerrainData>& terrain() const { return terrain_; }
  /// The heights are copied when the shape is built; call again (or MarkShapeChanged) after
  /// editing them.
  void SetTerrain(std::shared_ptr<TerrainData> terrain);
  Vec3 ClosestPoint(Vec3 worldPoint) const override;

 protected:
  Bounds LocalBounds() const override;

 private:
  std::shared_ptr<TerrainData> terrain_;
};

}  // namespace engine
