#include "game/vehicle/blob_shadow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/render_settings.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/core/level_info.h"

using namespace engine;

namespace gameplay {
Vec3 BlobOffset(Vec3 sunDirection, float height, float limit) {
  if (!(sunDirection.y < -1e-3f)) return Vec3(0);  // no sun from above: straight below
  Vec3 d = sunDirection * (height / -sunDirection.y);
  Vec3 o(d.x, 0, d.z);
  float len = glm::length(o);
  return len > limit ? o * (limit / len) : o;
}

BlobPlacement PlaceBlob(Vec3 offset, Vec3 right, Vec3 forward, Vec2 radii) {
  BlobPlacement p;
  Vec2 r = glm::max(radii, Vec2(0.05f));
  float along[2] = {glm::dot(offset, right), glm::dot(offset, forward)};
  if (!std::isfinite(along[0]) || !std::isfinite(along[1])) return p;
  // Half the offset moves the centre, the other half widens that side: the near rim stays put.
  p.shift = offset * 0.5f;
  p.stretch = Vec2(1 + std::abs(along[0]) * 0.5f / r.x, 1 + std::abs(along[1]) * 0.5f / r.y);
  return p;
}
}  // namespace gameplay

void BlobShadow::Reflect(TypeBuilder<BlobShadow>& t) {
  t.field("blob", &BlobShadow::blob)
      .field("fadeHeight", &BlobShadow::fadeHeight)
      .field("bodyHeight", &BlobShadow::bodyHeight)
      .field("maxOffset", &BlobShadow::maxOffset)
      .field("maxOffsetPerHeight", &BlobShadow::maxOffsetPerHeight)
      .field("landscapeStrength", &BlobShadow::landscapeStrength);
  t.readonly<bool>("shown", [](const BlobShadow& b) { return b.shown(); });
}

void BlobShadow::OnLateUpdate() {
  MeshRenderer* r = blob.get();
  if (!r) return;
  shown_ = false;
  Transform& self = transform();
  RaycastHit hit;
  // Only the ground and the ramps: the vehicle's own colliders must not catch the ray.
  static const uint32_t ground = Layers::Mask({"Ground"});
  float reach = std::max(0.5f, fadeHeight);
  if (!Quality::current().shadows && Physics::Raycast(self.position() + Vec3(0, 0.5f, 0), Vec3(0, -1, 0), hit,
                                                      reach + 0.5f, ground, QueryTriggers::Ignore)) {
    float height = std::max(0.0f, hit.distance - 0.5f);
    float k = 1.0f - std::clamp(height / reach, 0.0f, 1.0f);
    // Lie on the ground, turned with the vehicle.
    Vec3 fwd = self.forward();
    fwd = fwd - hit.normal * glm::dot(fwd, hit.normal);
    if (glm::length(fwd) < 1e-3f) fwd = Vec3(0, 0, 1);
    fwd = glm::normalize(fwd);
    Quat q = glm::quat_cast(glm::mat3(glm::cross(hit.normal, fwd), hit.normal, fwd));
    // Off to the side the sun throws it, as the shadow map would: centred under the car the
    // body hides nearly all of it.
    if (!sun_)
      if (SceneObject* o = Engine::Current().FindWithTag("MainLight")) sun_ = o->GetComponent<Light>();
    Vec3 offset(0);
    if (Light* l = sun_.get())
      offset = gameplay::BlobOffset(l->transform().forward(), bodyHeight + height,
                                    std::max(0.0f, maxOffset + maxOffsetPerHeight * height));
    Vec3 right = glm::cross(hit.normal, fwd);
    Vec2 radii(1, 2);
    if (r->mesh) radii = Vec2(r->mesh->bounds().extents.x, r->mesh->bounds().extents.z);
    gameplay::BlobPlacement place = gameplay::PlaceBlob(offset, right, fwd, radii);
    // The ground where it lands, so that on a slope it neither floats nor sinks.
    Vec3 at = hit.point + place.shift;
    RaycastHit there;
    if (glm::length(place.shift) > 0.05f &&
        Physics::Raycast(at + Vec3(0, 3, 0), Vec3(0, -1, 0), there, 6, ground, QueryTriggers::Ignore))
      at = there.point;
    r->transform().SetPositionAndRotation(at + hit.normal * 0.04f, q);
    // Softer and a little wider the higher the car, as a shadow from a body further up.
    float grow = 1.0f + 0.3f * (1.0f - k);
    r->transform().SetLocalScale(Vec3(grow * place.stretch.x, 1, grow * place.stretch.y));
    int env = LevelInfo::envType;
    float strength = env >= 0 && size_t(env) < landscapeStrength.size() ? landscapeStrength[size_t(env)] : 1.0f;
    r->color = Color(1, 1, 1, std::clamp(k * strength, 0.0f, 1.6f));
    shown_ = k > 0.01f;
  }
  r->SetEnabled(shown_);
}
