/*
 * Builds one ground-draped ellipse mesh per tagged, active child of the props object and gives it
 * to the MeshRenderer beside this component. Build does the whole job from scratch: it reads the
 * sun's direction, measures a child's bounds, lays a fan and a ring of triangles along the shadow
 * and records caster, centre and foot under the same index. It runs at start and again when a
 * recorded caster is gone.
 */
#include "game/gameplay/prop_shadows.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/mesh.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace {
constexpr int kSegments = 14;
constexpr float kPi = 3.14159265f;
}  // namespace

void PropShadows::Reflect(TypeBuilder<PropShadows>& t) {
  t.field("props", &PropShadows::props).field("tags", &PropShadows::tags).field("strength", &PropShadows::strength);
  t.readonly<int>("patchCount", [](const PropShadows& p) { return p.patchCount(); });
}

Vec3 PropShadows::patchCentre(int i) const {
  return i >= 0 && size_t(i) < centres_.size() ? centres_[size_t(i)] : Vec3(0);
}
Vec3 PropShadows::casterBase(int i) const { return i >= 0 && size_t(i) < bases_.size() ? bases_[size_t(i)] : Vec3(0); }

void PropShadows::OnStart() { Build(); }

void PropShadows::OnUpdate() {
  // A tree that burnt down takes its patch with it.
  for (const auto& c : casters_)
    if (!c) {
      // Build refills casters_ with live objects, so one loss costs one rebuild and not one per
      // frame. It also replaces the vector being looped over, hence the return straight after.
      Build();
      return;
    }
}

void PropShadows::Build() {
  casters_.clear(), centres_.clear(), bases_.clear();
  auto* out = GetComponent<MeshRenderer>();
  SceneObject* root = props.get();
  if (!out || !root) return;
  Vec3 sun(0, -1, 0);
  if (SceneObject* o = Engine::Current().FindWithTag("MainLight"))
    if (Light* l = o->GetComponent<Light>()) sun = l->transform().forward();
  // Along the ground, the way the light travels: the shadow's length per metre of height.
  Vec3 along(sun.x, 0, sun.z);
  // With sun.y = -0.5 the ground part is about 0.87 long, giving 1.73 m of shadow per metre of
  // height. A sun at or below the horizon gives 0, which also keeps the division away from zero; a
  // low one is capped at 2 below.
  float reach = sun.y < -0.05f ? glm::length(along) / -sun.y : 0.0f;
  along = glm::length(along) > 1e-4f ? glm::normalize(along) : Vec3(0, 0, 1);
  reach = std::min(reach, 2.0f);
  Vec3 across(-along.z, 0, along.x);
  static const uint32_t ground = Layers::Mask({"Ground"});
  // The ray starts 40 above the fallback height and runs 120, so it finds ground down to 80 below
  // it; on a miss the fallback stands.
  auto groundAt = [&](Vec3 p, float fallback) {
    RaycastHit hit;
    if (Physics::Raycast(Vec3(p.x, fallback + 40, p.z), Vec3(0, -1, 0), hit, 120, ground, QueryTriggers::Ignore))
      return hit.point.y;
    return fallback;
  };

  if (!mesh_) mesh_ = std::make_shared<Mesh>(), mesh_->name = "Prop Shadows";
  Mesh& m = *mesh_;
  m.vertices.clear(), m.normals.clear(), m.uv.clear(), m.colors.clear(), m.indices.clear();
  const Vec3 shade(0.03f, 0.04f, 0.08f);
  for (size_t i = 0; i < root->transform().childCount(); ++i) {
    SceneObject& o = root->transform().GetChild(i)->object();
    if (!o.activeSelf() || std::find(tags.begin(), tags.end(), o.tag()) == tags.end()) continue;
    bool any = false;
    Bounds b;
    for (MeshRenderer* r : o.GetComponentsInChildren<MeshRenderer>()) {
      Bounds rb = r->worldBounds();
      if (!any) b = rb, any = true;
      else b.Encapsulate(rb.center - rb.extents), b.Encapsulate(rb.center + rb.extents);
    }
    if (!any) continue;
    Vec3 base = o.transform().position();
    base.y = groundAt(base, base.y);
    // Height counts from the ground found under the foot, not from the object's origin. The
    // minimums keep a tiny prop's patch from shrinking to nothing.
    float height = std::max(0.5f, b.center.y + b.extents.y - base.y);
    float radius = std::max(0.3f, std::max(b.extents.x, b.extents.z));
    // An ellipse from the foot out along the shadow: the crown's shadow lands about a height's
    // reach away, the trunk's runs there from the foot.
    float length = height * reach;
    Vec3 centre = base + along * (length * 0.45f);
    // A 5 m tree of radius 1.5 at reach 1.73 has length 8.65: the centre lies 3.9 m out and
    // halfAlong is 5.5, so the patch runs from 1.6 m behind the foot to 9.4 m beyond it.
    float halfAlong = length * 0.5f + radius * 0.8f, halfAcross = radius * 0.85f;
    uint32_t first = uint32_t(m.vertices.size());
    auto vertex = [&](Vec3 p, float alpha) {
      p.y = groundAt(p, base.y) + 0.06f;
      m.vertices.push_back(transform().InverseTransformPoint(p));
      m.normals.push_back(Vec3(0, 1, 0));
      m.uv.push_back(Vec2(0));
      m.colors.push_back(Color(shade.x, shade.y, shade.z, alpha));
    };
    vertex(centre, strength);
    for (float ring : {0.6f, 1.0f})
      for (int s = 0; s < kSegments; ++s) {
        float t = 2 * kPi * float(s) / float(kSegments);
        vertex(centre + along * (std::cos(t) * halfAlong * ring) + across * (std::sin(t) * halfAcross * ring),
               ring < 1 ? strength * 0.75f : 0.0f);
      }
    // Both windings: whichever way the faces turn, one copy faces the sky.
    auto tri = [&](uint32_t a, uint32_t b2, uint32_t c) { m.indices.insert(m.indices.end(), {a, b2, c, a, c, b2}); };
    for (int s = 0; s < kSegments; ++s) {
      uint32_t s2 = uint32_t((s + 1) % kSegments);
      // A patch has 29 vertices: the centre, 14 on the inner ring, 14 on the rim. The modulo joins
      // segment 13 back to 0.
      uint32_t i0 = first + 1 + uint32_t(s), i1 = first + 1 + s2, o0 = i0 + kSegments, o1 = i1 + kSegments;
      tri(first, i0, i1);
      tri(i0, o0, o1);
      tri(i0, o1, i1);
    }
    casters_.emplace_back(&o);
    // Read back from the stored vertex, so the centre includes the ground height and the 0.06
    // lift.
    centres_.push_back(transform().TransformPoint(m.vertices[first]));
    bases_.push_back(base);
  }
  m.RecalculateBounds();
  m.MarkChanged();
  out->mesh = mesh_;
  out->castShadows = false;
}
