#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/mesh.h"
#include "engine/core/object.h"
#include "engine/render/renderer.h"

namespace engine {

class Material;

/// Draws the still scenery below its object as a few merged meshes instead of one draw per part:
/// the mesh renderers of objects without a rigid body (on themselves or up to this object) that
/// draw a whole mesh with one opaque material. Parts are merged per material, layer and square
/// cell of `cellSize` metres, in world space, with each renderer's colour baked into the vertex
/// colours. The merged renderers stop drawing on their own. When one of them goes (destroyed,
/// switched off), the batch is built again from what is left.
class StaticBatch : public Renderer {
 public:
  static void Reflect(TypeBuilder<StaticBatch>& t);

  float cellSize = 64;

  Bounds worldBounds() const override;
  void CollectDraws(const Camera& camera, const Frustum& frustum, std::vector<DrawItem>& out) override;

  /// Merges again from the current children (also done on its own when a part goes).
  void Rebuild();
  /// Parts merged and merged meshes, as last built.
  size_t partCount() const { return parts_.size(); }
  size_t meshCount() const { return groups_.size(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Group {
    std::shared_ptr<Material> material;
    std::shared_ptr<Mesh> mesh;
    int layer = 0;
    Bounds bounds;
  };
  bool PartsChanged() const;
  void Release();

  std::vector<Handle<MeshRenderer>> parts_;
  std::vector<Group> groups_;
  Bounds bounds_;
  bool built_ = false;
};

}  // namespace engine
