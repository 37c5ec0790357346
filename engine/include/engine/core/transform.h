#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

/// Position, rotation and scale of a scene object, relative to its parent. Every scene object
/// has exactly one, as its first component. World values are cached and recomputed lazily.
class Transform final : public Component {
 public:
  static void Reflect(TypeBuilder<Transform>& t);

  // Local space (relative to the parent).
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return ToEulerDegrees(localRotation_); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(EulerDegrees(degrees)); }

  // World space.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return ToEulerDegrees(rotation()); }
  /// World scale as far as a scale can describe it (exact without skewed parents).
  Vec3 lossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 degrees) { SetRotation(EulerDegrees(degrees)); }
  void SetPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }

  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  Vec3 TransformPoint(Vec3 p) const { return Vec3(localToWorld() * Vec4(p, 1)); }
  Vec3 InverseTransformPoint(Vec3 p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }
  Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }

  /// Moves by `delta`, in world axes or in this transform's own axes.
  void Translate(Vec3 delta, bool worldSpace = false);
  /// Rotates by Euler degrees about the local axes (or world axes).
  void Rotate(Vec3 degrees, bool worldSpace = false);
  void RotateAround(Vec3 point, Vec3 axis, float degrees);
  void LookAt(Vec3 target, Vec3 worldUp = Vec3(0, 1, 0));

  // Hierarchy.
  Transform* parent() const { return parent_; }
  /// Re-parents; with `keepWorld` the world position and rotation stay as they were.
  void SetParent(Transform* parent, bool keepWorld = true);
  size_t childCount() const { return children_.size(); }
  /// nullptr (and one log line) for an index out of range.
  Transform* GetChild(size_t index) const;
  /// Direct child by name, or a path "a/b/c" below this transform; nullptr when absent.
  Transform* Find(std::string_view nameOrPath) const;
  const std::vector<Transform*>& children() const { return children_; }
  Transform* root();
  bool IsChildOf(const Transform& other) const;
  int siblingIndex() const;

  /// Bumped on every change of this transform or an ancestor; lets systems skip unchanged work.
  uint64_t version() const;
  /// Bumped on every change of any transform: a system that saw the same count has seen them all
  /// unchanged.
  static uint64_t changes() { return changes_; }

 private:
  friend class SceneObject;
  friend class Engine;
  friend class LifecycleDispatch;
  void MarkDirty();
  void DetachFromParent();

  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  mutable Mat4 world_{1};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable bool dirty_ = true;
  uint64_t version_ = 1;
  static inline uint64_t changes_ = 0;
};

}  // namespace engine
