/*
 * Merges the meshes of many renderers into combined world-space meshes, one per material, layer
 * and ground cell, so that they draw as fewer items. CollectDraws drives it: it rebuilds when
 * nothing is built or a part has gone, then emits the groups that pass the camera's layer mask and
 * the frustum. Rebuild marks each merged renderer as batched_ and Release takes the mark off, so
 * the two must stay paired. Transforms and colours are baked in at build time; a later change to
 * them shows only after another build.
 */
#include "engine/render/static_batch.h"

#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"

namespace engine {

void StaticBatch::Reflect(TypeBuilder<StaticBatch>& t) { t.field("cellSize", &StaticBatch::cellSize); }

namespace {

// Drawn as a whole with one opaque material, and nothing between it and the batch moves it.
bool Mergeable(const MeshRenderer& r, const SceneObject& root) {
  if (!r.isActiveAndEnabled() || !r.mesh || r.mesh->indices.empty() || r.mesh->vertices.empty()) return false;
  if (r.firstIndex != 0 || r.indexCount != 0 || r.materials.size() != 1 || !r.materials[0]) return false;
  const Material& m = *r.materials[0];
  if (m.blend() != BlendMode::Opaque || m.renderQueue() >= kQueueAfterOpaque || m.reducedResolution) return false;
  for (const SceneObject* o = &r.object(); o; o = o->parentObject()) {
    // Tested before the root check, so a body on the root itself also rules the renderer out,
    // while one above the root does not.
    if (o->FindComponentByName("RigidBody")) return false;
    if (o == &root) break;
  }
  return true;
}

}  // namespace

// Built on the first draw after it comes on, once the parts below are on too.
void StaticBatch::OnEnable() { Release(); }

void StaticBatch::OnDisable() { Release(); }

void StaticBatch::Release() {
  for (auto& h : parts_)
    if (MeshRenderer* r = h.get()) r->batched_ = false;
  parts_.clear();
  groups_.clear();
  // A build that finds nothing to merge keeps this zero-sized box at the object's position.
  bounds_ = {transform().position(), Vec3(0)};
  built_ = false;
}

void StaticBatch::Rebuild() {
  Release();
  // Set even if no part qualifies, or an empty batch would search its children again on every
  // draw.
  built_ = true;
  const float cell = std::max(cellSize, 1.0f);
  // Groups keyed by material, layer and cell, in the order first met (stable across builds).
  std::map<std::tuple<const Material*, int, int, int>, size_t> index;
  for (MeshRenderer* r : object().GetComponentsInChildren<MeshRenderer>()) {
    if (!Mergeable(*r, object())) continue;
    const Mesh& src = *r->mesh;
    const Mat4& model = r->transform().localToWorld();
    Vec3 centre = Vec3(model * Vec4(src.bounds().center, 1));
    // The mesh centre alone picks the cell, so a mesh is never split and may reach over the cell's
    // edge. floor keeps the two sides of zero apart: with cell 50, x = -10 gives -1 and x = 10
    // gives 0.
    auto key = std::make_tuple(r->materials[0].get(), r->object().layer(), int(std::floor(centre.x / cell)),
                               int(std::floor(centre.z / cell)));
    // An index, not a pointer, is stored because groups_ may reallocate as it grows.
    auto [it, added] = index.emplace(key, groups_.size());
    if (added) {
      Group g;
      g.material = r->materials[0];
      g.mesh = std::make_shared<Mesh>();
      g.mesh->name = object().name + " batch";
      g.layer = r->object().layer();
      groups_.push_back(std::move(g));
    }
    Mesh& dst = *groups_[it->second].mesh;
    const uint32_t base = uint32_t(dst.vertices.size());
    // The inverse transpose keeps normals perpendicular to their faces under uneven scaling.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
    for (size_t v = 0; v < src.vertices.size(); ++v) {
      dst.vertices.push_back(Vec3(model * Vec4(src.vertices[v], 1)));
      // Missing normals, uvs and colours get defaults, so every stream stays as long as the vertex
      // list.
      Vec3 n = v < src.normals.size() ? normalMatrix * src.normals[v] : Vec3(0, 1, 0);
      float len = glm::length(n);
      dst.normals.push_back(len > 1e-8f ? n / len : Vec3(0, 1, 0));
      dst.uv.push_back(v < src.uv.size() ? src.uv[v] : Vec2(0));
      Color c = v < src.colors.size() ? src.colors[v] : Color::White();
      dst.colors.push_back(Color(c.r * r->color.r, c.g * r->color.g, c.b * r->color.b, c.a * r->color.a));
    }
    // A mirroring transform turns the triangles over; turn them back.
    const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
    for (size_t i = 0; i + 2 < src.indices.size(); i += 3) {
      uint32_t a = src.indices[i], b = src.indices[i + 1], c = src.indices[i + 2];
      // An index past the source's vertices would land on another part's once base is added, so
      // that triangle is dropped.
      if (a >= src.vertices.size() || b >= src.vertices.size() || c >= src.vertices.size()) continue;
      // With base 100, triangle 0, 1, 2 becomes 100, 101, 102, or 100, 102, 101 when mirrored.
      dst.indices.insert(dst.indices.end(), {base + a, mirrored ? base + c : base + b, mirrored ? base + b : base + c});
    }
    r->batched_ = true;
    parts_.emplace_back(r);
  }
  bool first = true;
  for (Group& g : groups_) {
    g.mesh->RecalculateBounds();
    g.mesh->MarkChanged();
    g.bounds = g.mesh->bounds();
    if (first) bounds_ = g.bounds, first = false;
    else bounds_.Encapsulate(g.bounds.min()), bounds_.Encapsulate(g.bounds.max());
  }
}

// Looks only at parts already merged: one destroyed or switched off forces a rebuild, while a
// renderer that comes on later does not.
bool StaticBatch::PartsChanged() const {
  for (const auto& h : parts_) {
    MeshRenderer* r = h.get();
    if (!r || !r->isActiveAndEnabled()) return true;
  }
  return false;
}

Bounds StaticBatch::worldBounds() const {
  // Not built yet: seen by every camera, so that the first draw builds it.
  return built_ ? bounds_ : Bounds{Vec3(0), Vec3(1e9f)};
}

void StaticBatch::CollectDraws(const Camera& camera, const Frustum& frustum, std::vector<DrawItem>& out) {
  if (!built_ || PartsChanged()) Rebuild();
  for (const Group& g : groups_) {
    if (!(camera.layerMask & (1u << (g.layer & 31)))) continue;
    if (!frustum.Intersects(g.bounds)) continue;
    DrawItem item;
    item.mesh = g.mesh;
    item.material = g.material;
    item.worldBounds = g.bounds;
    out.push_back(std::move(item));
  }
}

}  // namespace engine
