/*
 * Keeps a local position, rotation and scale per node and derives the world matrix and rotation
 * from them on demand. Setters change local values and call MarkDirty, which flags the whole
 * subtree; the next world read rebuilds the node, and its dirty ancestors first. World setters
 * convert into the parent's space and store only local values. Parent and child links are changed
 * together, and each change of parent is reported through HierarchyChanged().
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace engine {

// "position" and "localPosition" write the same field, as do the two rotations, so when both are
// set the later one wins.
void Transform::Reflect(TypeBuilder<Transform>& t) {
  t.property<Vec3>(
      "localPosition", [](const Transform& x) { return x.localPosition(); },
      [](Transform& x, Vec3 v) { x.SetLocalPosition(v); });
  t.property<Quat>(
      "localRotation", [](const Transform& x) { return x.localRotation(); },
      [](Transform& x, Quat v) { x.SetLocalRotation(v); });
  t.property<Vec3>(
      "localScale", [](const Transform& x) { return x.localScale(); },
      [](Transform& x, Vec3 v) { x.SetLocalScale(v); });
  t.property<Vec3>(
      "position", [](const Transform& x) { return x.position(); }, [](Transform& x, Vec3 v) { x.SetPosition(v); });
  t.property<Vec3>(
      "eulerAngles", [](const Transform& x) { return x.eulerAngles(); },
      [](Transform& x, Vec3 v) { x.SetEulerAngles(v); });
  t.readonly<int>("childCount", [](const Transform& x) { return int(x.childCount()); });
}

void Transform::MarkDirty() {
  ++changes_;
  ++version_;
  dirty_ = true;
  // No early exit for children already dirty: their version_ has to move on every change above
  // them.
  for (Transform* c : children_) c->MarkDirty();
}

// A change anywhere above marks the whole subtree (MarkDirty), so the own count is enough.
uint64_t Transform::version() const { return version_; }

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(Quat q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkDirty();
}

const Mat4& Transform::localToWorld() const {
  if (dirty_) {
    // Scale applies first, then rotation, then translation: with scale 2 and position (5,0,0),
    // local point (1,0,0) lands at (7,0,0).
    Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1), localScale_);
    if (parent_) {
      world_ = parent_->localToWorld() * local;
      // Composed from quaternions, since the matrix also carries scale.
      worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    } else {
      world_ = local;
      worldRotation_ = localRotation_;
    }
    dirty_ = false;
  }
  return world_;
}

Vec3 Transform::position() const { return Vec3(localToWorld()[3]); }
Quat Transform::rotation() const {
  // Called for its side effect: it refreshes worldRotation_.
  localToWorld();
  return worldRotation_;
}
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  // A per-axis product that ignores rotations, so it is only approximate when a rotated child sits
  // under a non-uniform scale.
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::SetPosition(Vec3 p) {
  localPosition_ = parent_ ? Vec3(parent_->worldToLocal() * Vec4(p, 1)) : p;
  MarkDirty();
}
void Transform::SetRotation(Quat q) {
  // Solves parent * local = q for the local rotation.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  MarkDirty();
}
void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
  // A local delta is turned by the world rotation but not scaled, so its length stays in world
  // units.
  SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}
void Transform::Rotate(Vec3 degrees, bool worldSpace) {
  Quat r = EulerDegrees(degrees);
  // Multiplying on the left turns about world axes, on the right about the object's own.
  if (worldSpace) SetRotation(r * rotation());
  else SetLocalRotation(localRotation_ * r);
}
void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
  if (glm::length(axis) == 0) return;
  Quat r = glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
  SetPosition(point + r * (position() - point));
  SetRotation(r * rotation());
}
void Transform::LookAt(Vec3 target, Vec3 worldUp) {
  Vec3 f = target - position();
  if (glm::length(f) < 1e-6f) return;
  f = glm::normalize(f);
  Vec3 up = worldUp;
  // Within about 0.8 degrees of the view line, up x forward is nearly zero and cannot be
  // normalised reliably.
  if (std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f) up = Vec3(0, 0, 1);
  // Left-handed basis: right = up x forward.
  Vec3 r = glm::normalize(glm::cross(up, f));
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  SetRotation(glm::quat_cast(m));
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  // Keeps the order of the rest; later siblings move down one index.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  SceneObject::HierarchyChanged();
  MarkDirty();
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  // A cycle would make MarkDirty and the walks up the parents run without end.
  if (parent && (parent == this || parent->IsChildOf(*this))) {
    Log::Line("Cannot parent " + object().name + " under its own child");
    return;
  }
  // The world pose must be read while the old parent is still linked.
  Vec3 p = position();
  Quat q = rotation();
  Vec3 s = lossyScale();
  DetachFromParent();
  parent_ = parent;
  SceneObject::HierarchyChanged();
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
    // World scale 6 under a parent scale of 2 stores 3; a zero parent axis keeps the world value
    // instead of dividing by zero.
    localScale_ = Vec3(ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y, ps.z != 0 ? s.z / ps.z : s.z);
    dirty_ = true;
    SetPosition(p);
    SetRotation(q);
  } else {
    MarkDirty();
  }
}

Transform* Transform::GetChild(size_t index) const {
  if (index >= children_.size()) {
    Log::Line("Child index " + std::to_string(index) + " out of range for " + object().name);
    return nullptr;
  }
  return children_[index];
}

// Walks names separated by slashes, taking the first live child that matches at each level without
// backtracking. "a/b" yields grandchild b, and an empty path yields null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (!c->object().destroyed() && c->object().name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(cur == this ? nullptr : cur);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

// A root reports 0.
int Transform::siblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return int(it - parent_->children_.begin());
}

}  // namespace engine
