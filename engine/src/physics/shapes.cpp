// Bullet shapes for the collider components, built in the collider's own frame with the
// object's lossy scale applied.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "world_impl.h"

namespace engine {

namespace {

// Concave shapes keep a thin margin: the default 4 cm would leave bodies floating above them.
constexpr btScalar kConcaveMargin = 0.01;

// A compound without children collides with nothing. Returning it instead of null means BuildShape
// always hands back a shape.
std::unique_ptr<btCollisionShape> EmptyShape() { return std::make_unique<btCompoundShape>(false, 0); }

std::string Where(const Collider& c) { return c.typeName() + " on '" + c.object().name + "'"; }

}  // namespace

// The shape is centred on its own origin, and offset says where that lies in the collider's scaled
// frame. The entry holds the triangles or heights the shape points to, so it must outlive the
// shape.
std::unique_ptr<btCollisionShape> BuildShape(ColliderEntry& e, const Collider& c, Vec3 scale, Vec3& offset,
                                             float& volume) {
  // Sizes use the absolute scale, centres the signed one, so mirroring moves a shape without
  // turning it inside out. With scale -2, a box of size 3 at centre 1 gets half extent 3 and
  // offset -2.
  Vec3 s = glm::abs(scale);
  offset = Vec3(0);
  volume = 0;
  // This frees what an earlier mesh or terrain shape of this entry reads, so that shape must no
  // longer be in use.
  e.heights.clear();
  e.mesh.reset();

  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    Vec3 half = glm::abs(box->size()) * s * 0.5f;
    offset = box->center() * scale;
    volume = 8 * half.x * half.y * half.z;
    return std::make_unique<btBoxShape>(ToBt(half));
  }
  if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    float r = sphere->worldRadius();
    offset = sphere->center() * scale;
    volume = 4.18879f * r * r * r;
    return std::make_unique<btSphereShape>(r);
  }
  if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
    float r, half;
    capsule->WorldSize(r, half);
    offset = capsule->center() * scale;
    // Two half spheres plus the cylinder between them. Bullet's capsule height also excludes the
    // caps, hence 2 * half below.
    volume = 4.18879f * r * r * r + 3.14159265f * r * r * 2 * half;
    switch (capsule->direction()) {
      case 0: return std::make_unique<btCapsuleShapeX>(r, 2 * half);
      case 2: return std::make_unique<btCapsuleShapeZ>(r, 2 * half);
      default: return std::make_unique<btCapsuleShape>(r, 2 * half);
    }
  }
  if (auto* meshCollider = dynamic_cast<const MeshCollider*>(&c)) {
    const Mesh* mesh = meshCollider->mesh().get();
    if (!mesh) return EmptyShape();
    auto tm = std::make_unique<btTriangleMesh>();
    size_t skipped = 0;
    const auto& v = mesh->vertices;
    // One or two leftover indices are ignored: 7 indices give two triangles. Adding to i, not
    // subtracting from the size, keeps an empty list from wrapping around.
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], d = mesh->indices[i + 2];
      if (a >= v.size() || b >= v.size() || d >= v.size()) {
        ++skipped;
        continue;
      }
      tm->addTriangle(ToBt(v[a] * scale), ToBt(v[b] * scale), ToBt(v[d] * scale));
    }
    if (skipped) Log::Line(Where(c) + ": skipped " + std::to_string(skipped) + " triangles with indices out of range");
    if (tm->getNumTriangles() == 0) {
      Log::Line(Where(c) + ": the mesh has no triangles; it collides with nothing");
      return EmptyShape();
    }
    Bounds b = meshCollider->bounds();
    // The bounding box stands in for the volume, so a flat, axis-aligned mesh counts as 0.
    volume = b.size().x * b.size().y * b.size().z;
    auto shape = std::make_unique<btBvhTriangleMeshShape>(tm.get(), true);
    shape->setMargin(kConcaveMargin);
    // The shape keeps only a pointer to the triangles; moving the owner does not change their
    // address.
    e.mesh = std::move(tm);
    return shape;
  }
  if (auto* terrainCollider = dynamic_cast<const TerrainCollider*>(&c)) {
    const TerrainData* t = terrainCollider->terrain().get();
    if (!t) return EmptyShape();
    // The casts widen before multiplying, so large grids do not overflow int. The negated
    // comparison also rejects a NaN cell size.
    if (t->samplesX < 2 || t->samplesZ < 2 || t->heights.size() != size_t(t->samplesX) * size_t(t->samplesZ) ||
        !(t->cellSize > 0)) {
      Log::Line(Where(c) + ": terrain data is not a grid of at least 2 x 2 samples; it collides with nothing");
      return EmptyShape();
    }
    // The shape reads the heights in place: keep our own copy for as long as it lives.
    e.heights = t->heights;
    // The range also places the field: heights from -2 to 6 put the box's middle at 2, times the
    // vertical scale.
    float lo = *std::min_element(e.heights.begin(), e.heights.end());
    float hi = *std::max_element(e.heights.begin(), e.heights.end());
    auto shape = std::make_unique<btHeightfieldTerrainShape>(t->samplesX, t->samplesZ, e.heights.data(), btScalar(lo),
                                                             btScalar(hi), 1, false);
    shape->setLocalScaling(btVector3(t->cellSize * s.x, s.y, t->cellSize * s.z));
    shape->setMargin(kConcaveMargin);
    shape->buildAccelerator();
    // Bullet centres the field on its bounding box; our origin is sample (0, 0) at height 0.
    offset = Vec3(t->width() * 0.5f * s.x, (lo + hi) * 0.5f * s.y, t->depth() * 0.5f * s.z);
    volume = 0;  // the ground never sits on a body's centre of mass
    return shape;
  }
  Log::Line(Where(c) + ": unknown collider type; it collides with nothing");
  return EmptyShape();
}

}  // namespace engine
