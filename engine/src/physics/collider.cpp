// Collider components: their fields, bounds and closest points. The Bullet side lives in
// world.cpp and shapes.cpp.
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "world_impl.h"

namespace engine {

namespace {

// Implements the collider components: setters that clean up their input, world-space bounds, and
// closest points worked out from the transform and the collider's own fields, without asking
// Bullet. A setter stores its value and calls MarkShapeChanged, which only raises flags on the
// entry shared with the physics world; no shape is rebuilt here. OnEnable hands the collider to
// the current world, and OnDisable takes it out and drops the entry, after which the flags have
// nowhere to go. The generic bounds method relies on the LocalBounds of the concrete type, and the
// capsule and mesh closest points rest on the segment and triangle helpers.
float MaxAbs(Vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// Keeps sizes finite and non-negative without rejecting the call: -2 becomes 2, while NaN and the
// infinities become 0. The message is logged in both cases.
float NonNegative(float v, const char* what) {
  if (std::isfinite(v) && v >= 0) return v;
  Log::Line(std::string("collider: ") + what + " must be a finite value >= 0; using its magnitude");
  return std::isfinite(v) ? std::abs(v) : 0.0f;
}

Vec3 ClosestOnSegment(Vec3 a, Vec3 b, Vec3 p) {
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  // A segment without length would divide by zero below. A capsule no taller than its diameter
  // produces exactly that, and is then measured as a sphere around a.
  if (len2 <= 0) return a;
  // The clamp keeps the result between the ends. With a at 0, b at 4 and p at 6 on one axis, 24 /
  // 16 gives 1.5, which is cut to 1, so b is returned.
  float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

// Closest point on triangle abc to p, by the usual test of its Voronoi regions.
Vec3 ClosestOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
  // The regions are tested corner a, corner b, edge ab, corner c, edge ac, edge bc, then the
  // interior. Later tests count on the earlier ones having returned, so their order matters.
  Vec3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  Vec3 bp = p - b;
  float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  // vc, vb and va are the unscaled barycentric weights of c, b and a. A weight of zero or less
  // means p projects onto or beyond the edge opposite that corner.
  float vc = d1 * d4 - d3 * d2;
  // d1 - d3 equals the squared length of ab, so the quotient is the position along the edge from 0
  // to 1.
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  Vec3 cp = p - c;
  float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  float denom = va + vb + vc;
  if (denom == 0) return a;
  float v = vb / denom, w = vc / denom;
  return a + ab * v + ac * w;
}

}  // namespace

// ---- Collider ---------------------------------------------------------------------------------

Collider::~Collider() {
  // Covers a collider destroyed while still registered. After OnDisable the entry is null and
  // nothing happens here.
  if (entry_ && entry_->world) entry_->world->RemoveCollider(entry_.get());
}

void Collider::OnEnable() {
  if (PhysicsWorldImpl* w = CurrentWorld()) w->AddCollider(*this);
}

void Collider::OnDisable() {
  // The removal needs the entry, so it comes before the reset. A second call finds entry_ null and
  // does nothing, which lets OnDestroy run this again after a normal disable.
  if (entry_ && entry_->world) entry_->world->RemoveCollider(entry_.get());
  entry_.reset();
}

void Collider::OnDestroy() { OnDisable(); }

void Collider::SetIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  MarkShapeChanged();
}

void Collider::MarkShapeChanged() {
  // Without an entry there is nothing to flag; the new value simply stays in the collider's
  // fields.
  if (!entry_) return;
  // The flag on the entry tells which shape is stale, and the one on the world tells that at least
  // one is. Both have to be raised together.
  entry_->shapeDirty = true;
  if (entry_->world) entry_->world->shapesChanged = true;
}

int Collider::layer() const { return object().layer(); }

// Searches from the collider's own object upwards and takes the first enabled body. A disabled
// body is passed over, so a body further up can be the answer.
RigidBody* Collider::attachedRigidbody() const {
  for (const SceneObject* o = &object(); o; o = o->parentObject())
    for (RigidBody* rb : o->GetComponents<RigidBody>())
      if (rb->enabled()) return rb;
  return nullptr;
}

Bounds Collider::bounds() const {
  Bounds lb = LocalBounds();
  const Mat4& m = transform().localToWorld();
  // Starting from the reversed extremes makes the first corner replace both values.
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (int i = 0; i < 8; ++i) {
    // Three bits of i choose the signs: i = 5 is binary 101, giving +x, -y, +z. All eight corners
    // are needed because a rotation can turn any of them into an extreme.
    Vec3 corner = lb.center + lb.extents * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    Vec3 w = Vec3(m * Vec4(corner, 1));
    lo = glm::min(lo, w);
    hi = glm::max(hi, w);
  }
  return Bounds::FromMinMax(lo, hi);
}

// ---- BoxCollider ------------------------------------------------------------------------------

void BoxCollider::SetCenter(Vec3 c) {
  center_ = c;
  MarkShapeChanged();
}

void BoxCollider::SetSize(Vec3 s) {
  size_ = Vec3(NonNegative(s.x, "size.x"), NonNegative(s.y, "size.y"), NonNegative(s.z, "size.z"));
  MarkShapeChanged();
}

Vec3 BoxCollider::ClosestPoint(Vec3 worldPoint) const {
  const Transform& t = transform();
  Vec3 scale = t.lossyScale();
  Quat rot = t.rotation();
  // Only position and rotation are undone; scale goes into the centre and size instead. The clamp
  // thus works in world units, where uneven scale doesn't distort distances and a zero scale
  // causes no division.
  Vec3 local = glm::inverse(rot) * (worldPoint - t.position());
  Vec3 c = center_ * scale;
  // The absolute value keeps h non-negative under a mirrored scale, as the clamp from -h to h
  // needs. Size 2 at scale -3 gives a half extent of 3.
  Vec3 h = glm::abs(size_ * scale) * 0.5f;
  Vec3 q = glm::clamp(local - c, -h, h) + c;
  return t.position() + rot * q;
}

// ---- SphereCollider ---------------------------------------------------------------------------

void SphereCollider::SetCenter(Vec3 c) {
  center_ = c;
  MarkShapeChanged();
}

void SphereCollider::SetRadius(float r) {
  radius_ = NonNegative(r, "radius");
  MarkShapeChanged();
}

// The largest axis scale is used so that the shape stays a sphere: radius 0.5 under scale (1, -3,
// 2) becomes 1.5.
float SphereCollider::worldRadius() const { return radius_ * MaxAbs(transform().lossyScale()); }

Vec3 SphereCollider::ClosestPoint(Vec3 worldPoint) const {
  const Transform& t = transform();
  Vec3 c = t.position() + t.rotation() * (center_ * t.lossyScale());
  Vec3 d = worldPoint - c;
  float len = glm::length(d);
  float r = worldRadius();
  // A point inside is its own closest point. This also catches a zero len before the division.
  if (len <= r) return worldPoint;
  return c + d * (r / len);
}

// ---- CapsuleCollider --------------------------------------------------------------------------

void CapsuleCollider::SetCenter(Vec3 c) {
  center_ = c;
  MarkShapeChanged();
}

void CapsuleCollider::SetRadius(float r) {
  radius_ = NonNegative(r, "radius");
  MarkShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
  height_ = NonNegative(h, "height");
  MarkShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  // The axis later indexes vector components, so a value outside 0 to 2 must never be stored. The
  // previous direction stays in force.
  if (axis < 0 || axis > 2) {
    Log::Line("CapsuleCollider: direction " + std::to_string(axis) + " is not 0, 1 or 2; ignored");
    return;
  }
  direction_ = axis;
  MarkShapeChanged();
}

// Height includes the round ends, so the radius is taken off the half height. Radius 0.5, height
// 2, direction 1 and scale (1, 3, 2) give radius 1 and halfSegment 3 - 1 = 2. A capsule too short
// for its radius gets halfSegment 0.
void CapsuleCollider::WorldSize(float& radius, float& halfSegment) const {
  Vec3 s = glm::abs(transform().lossyScale());
  float along = s[direction_];
  float across = std::max(s[(direction_ + 1) % 3], s[(direction_ + 2) % 3]);
  radius = radius_ * across;
  halfSegment = std::max(0.0f, height_ * along * 0.5f - radius);
}

Bounds CapsuleCollider::LocalBounds() const {
  Vec3 e(radius_);
  // The extent along the axis never falls below the radius, since a short capsule is still a full
  // sphere: radius 1 with height 1 gives 1, not 0.5.
  e[direction_] = std::max(radius_, height_ * 0.5f);
  return {center_, e};
}

Vec3 CapsuleCollider::ClosestPoint(Vec3 worldPoint) const {
  const Transform& t = transform();
  float r, half;
  WorldSize(r, half);
  Vec3 axis(0);
  axis[direction_] = 1;
  Vec3 c = t.position() + t.rotation() * (center_ * t.lossyScale());
  Vec3 a = t.rotation() * axis * half;
  // A capsule is the set of points within r of its inner segment, so the rest is the sphere case
  // around the nearest segment point.
  Vec3 s = ClosestOnSegment(c - a, c + a, worldPoint);
  Vec3 d = worldPoint - s;
  float len = glm::length(d);
  if (len <= r) return worldPoint;
  return s + d * (r / len);
}

// ---- MeshCollider -----------------------------------------------------------------------------

void MeshCollider::SetMesh(std::shared_ptr<Mesh> mesh) {
  mesh_ = std::move(mesh);
  MarkShapeChanged();
}

Bounds MeshCollider::LocalBounds() const {
  if (!mesh_ || mesh_->vertices.empty()) return {};
  Vec3 lo = mesh_->vertices[0], hi = lo;
  // Vertices that no triangle uses also widen the box.
  for (Vec3 v : mesh_->vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  return Bounds::FromMinMax(lo, hi);
}

Vec3 MeshCollider::ClosestPoint(Vec3 worldPoint) const {
  if (!mesh_) return transform().position();
  const auto& v = mesh_->vertices;
  const auto& idx = mesh_->indices;
  const Mat4& m = transform().localToWorld();
  // The object's position is the answer when no usable triangle is found.
  Vec3 best = transform().position();
  float bestD2 = std::numeric_limits<float>::max();
  // Testing i + 2 drops an incomplete last triple and avoids the unsigned wrap of size() - 2 on an
  // empty list. With 7 indices, only the triples at 0 and 3 are read.
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    if (idx[i] >= v.size() || idx[i + 1] >= v.size() || idx[i + 2] >= v.size()) continue;
    // Corners are moved to world space before measuring, because under uneven scale the nearest
    // triangle in local space need not be the nearest in the world.
    Vec3 a = Vec3(m * Vec4(v[idx[i]], 1)), b = Vec3(m * Vec4(v[idx[i + 1]], 1)), c = Vec3(m * Vec4(v[idx[i + 2]], 1));
    Vec3 q = ClosestOnTriangle(worldPoint, a, b, c);
    Vec3 d = q - worldPoint;
    float d2 = glm::dot(d, d);
    if (d2 < bestD2) bestD2 = d2, best = q;
  }
  return best;
}

// ---- TerrainCollider --------------------------------------------------------------------------

void TerrainCollider::SetTerrain(std::shared_ptr<TerrainData> terrain) {
  terrain_ = std::move(terrain);
  MarkShapeChanged();
}

Bounds TerrainCollider::LocalBounds() const {
  // Fewer than two samples on an axis span no cell, so there is no surface to bound.
  if (!terrain_ || terrain_->samplesX < 2 || terrain_->samplesZ < 2) return {};
  return Bounds::FromMinMax(Vec3(0, terrain_->minHeight(), 0),
                            Vec3(terrain_->width(), terrain_->maxHeight(), terrain_->depth()));
}

Vec3 TerrainCollider::ClosestPoint(Vec3 worldPoint) const {
  const Transform& t = transform();
  if (!terrain_ || terrain_->samplesX < 2 || terrain_->samplesZ < 2) return t.position();
  Vec3 local = t.InverseTransformPoint(worldPoint);
  Vec3 q = local;
  // Points beyond the border are pulled back to it, so a local x of 12 on a terrain 10 wide is
  // looked up at 10. The result then lies at the ground height for that x and z, straight above or
  // below the clamped point.
  q.x = std::clamp(local.x, 0.0f, terrain_->width());
  q.z = std::clamp(local.z, 0.0f, terrain_->depth());
  float h = terrain_->HeightAt(q.x, q.z);
  // Below the surface counts as inside the ground.
  if (q.x == local.x && q.z == local.z && local.y <= h) return worldPoint;
  q.y = h;
  return t.TransformPoint(q);
}

}  // namespace engine
