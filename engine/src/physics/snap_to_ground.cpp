/*
 * Puts an object, or each of its children separately, on the ground straight below or above it.
 * Snap turns the layer names into a mask, and Place casts one long ray down per object and moves
 * it to the hit height plus the offset. An object that finds no ground stays where it is, is
 * logged, and makes Snap return false.
 */
#include "engine/physics/snap_to_ground.h"

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"

namespace engine {

namespace {
// The ray starts this far above the object and runs twice as far down, so an object placed at
// height 0 finds a hill above it as well as a valley below.
constexpr float kProbeMetres = 5000;

bool IsWithin(const SceneObject& o, const SceneObject& root) {
  for (const SceneObject* p = &o; p; p = p->parentObject())
    if (p == &root) return true;
  return false;
}

bool Place(SceneObject& o, float offset, uint32_t mask) {
  Transform& t = o.transform();
  Vec3 p = t.position();
  Vec3 origin(p.x, p.y + kProbeMetres, p.z);
  for (const RaycastHit& hit :
       Physics::RaycastAll(origin, Vec3(0, -1, 0), 2 * kProbeMetres, mask, QueryTriggers::Ignore)) {
    const Collider* c = hit.collider.get();
    // The object's own colliders, children included, do not count as ground, or it would land on
    // itself.
    if (!c || IsWithin(c->object(), o)) continue;
    t.SetPosition(Vec3(p.x, hit.point.y + offset, p.z));
    return true;
  }
  Log::Line("SnapToGround: no ground under " + o.name + " at (" + std::to_string(p.x) + ", " + std::to_string(p.z) +
            ")");
  return false;
}
}  // namespace

void SnapToGround::Reflect(TypeBuilder<SnapToGround>& t) {
  t.field("offset", &SnapToGround::offset)
      .field("groundLayers", &SnapToGround::groundLayers)
      .field("children", &SnapToGround::children);
}

bool SnapToGround::Snap() {
  uint32_t mask = Layers::kDefaultRaycastMask;
  if (!groundLayers.empty()) {
    // Named layers replace the default mask. Unknown names are logged and add nothing.
    mask = 0;
    for (const std::string& name : groundLayers) {
      int layer = Layers::NameToLayer(name);
      if (layer < 0) Log::Line("SnapToGround on " + object().name + ": no layer named " + name);
      else mask |= 1u << layer;
    }
  }
  if (!children) return Place(object(), offset, mask);
  bool all = true;
  // Place stands before the &&, so one failure does not keep later children from being placed.
  for (size_t i = 0; i < object().childCount(); ++i)
    if (SceneObject* child = object().child(i)) all = Place(*child, offset, mask) && all;
  return all;
}

}  // namespace engine
