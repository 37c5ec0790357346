#include "game/vehicle/blob_shadow.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"

using namespace engine;

void BlobShadow::Reflect(TypeBuilder<BlobShadow>& t) {
  t.field("blob", &BlobShadow::blob).field("fadeHeight", &BlobShadow::fadeHeight);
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
    r->transform().SetPositionAndRotation(hit.point + hit.normal * 0.04f, q);
    float grow = 1.0f + 0.4f * (1.0f - k);
    r->transform().SetLocalScale(Vec3(grow));
    r->color = Color(1, 1, 1, k);
    shown_ = k > 0.01f;
  }
  r->SetEnabled(shown_);
}
