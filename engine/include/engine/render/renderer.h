#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/mesh.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"

namespace engine {

template <class T>
class TypeBuilder;

/// One mesh to draw with one material.
struct DrawItem {
  std::shared_ptr<const Mesh> mesh;
  std::shared_ptr<Material> material;
  Mat4 model{1};
  Color tint = Color::White();
  Bounds worldBounds;
  /// Index range inside the mesh (count 0: all of it).
  uint32_t firstIndex = 0, indexCount = 0;
  /// The landscape's ground (timed as its own pass).
  bool ground = false;
};

/// Base of everything the cameras draw. The render system culls by `worldBounds`, runs the
/// before-rendering callbacks of visible renderers, then asks for draw items.
class Renderer : public Component {
 public:
  bool castShadows = true;
  virtual Bounds worldBounds() const = 0;
  /// Appends what `camera` should draw; `frustum` lets big renderers cull their parts.
  virtual void CollectDraws(const Camera& camera, const Frustum& frustum, std::vector<DrawItem>& out) = 0;
  /// Seen by a camera in the last rendered frame.
  bool isVisible() const { return visible_; }

 private:
  friend class RenderSystem;
  bool visible_ = false;
};

class MeshRenderer : public Renderer {
 public:
  static void Reflect(TypeBuilder<MeshRenderer>& t);
  std::shared_ptr<Mesh> mesh;
  std::vector<std::shared_ptr<Material>> materials;
  Color color = Color::White();  // tint multiplied into the material colour
  /// Only this index range of the mesh is drawn (count 0: all of it); out-of-range parts are
  /// clamped to the mesh.
  uint32_t firstIndex = 0, indexCount = 0;
  /// Local bounds to cull and place by instead of the mesh's, for shaders that draw beyond their
  /// mesh (a board that marches a volume larger than itself).
  std::optional<Bounds> localBounds;
  /// A fake shadow (a blob on the floor): drawn only on quality levels without the sun's shadow
  /// map, where it stands in for the real one.
  bool shadowStandIn = false;

  /// This renderer's own copy of its first material (made on first use).
  std::shared_ptr<Material> material();
  std::shared_ptr<Material> sharedMaterial() const { return materials.empty() ? nullptr : materials[0]; }

  Bounds worldBounds() const override;
  void CollectDraws(const Camera& camera, const Frustum& frustum, std::vector<DrawItem>& out) override;
  /// Drawn as part of a StaticBatch's merged mesh, not on its own.
  bool batched() const { return batched_; }

 private:
  friend class StaticBatch;
  bool instanced_ = false;
  bool batched_ = false;
  // The last world bounds, for the pose and local bounds they came from: most renderers stand
  // still, and every camera culls every renderer every frame.
  mutable Bounds cachedLocal_{}, cachedWorld_{};
  mutable uint64_t cachedVersion_ = 0;
};

/// Draws a TerrainData as chunks with five levels of detail, front to back after the other solid
/// things; chunks outside the view are skipped, chunks beyond the quality's detail distance draw
/// with the material's cheaper variant (keyword FAR).
class TerrainRenderer : public Renderer {
 public:
  static void Reflect(TypeBuilder<TerrainRenderer>& t);
  std::shared_ptr<TerrainData> terrain;
  std::shared_ptr<Material> material;
  int chunkCells = 32;  // cells per chunk side
  // Metres: within half of it a chunk has the full grid; each doubling of the distance beyond
  // halves the grid again, down to a sixteenth.
  float lodDistance = 120;
  static constexpr int kLods = 5;

  Bounds worldBounds() const override;
  void CollectDraws(const Camera& camera, const Frustum& frustum, std::vector<DrawItem>& out) override;
  /// Triangles drawn in the last CollectDraws (for tests and benchmarks).
  size_t lastTriangleCount() const { return lastTriangles_; }
  size_t chunkCount() const { return chunks_.size(); }
  /// Chunks drawn with the cheaper far variant in the last CollectDraws.
  size_t lastFarChunkCount() const { return lastFarChunks_; }
  /// One chunk's mesh at one level of detail (0 the full grid), in the terrain's own space; null
  /// before the first CollectDraws or out of range. Chunks run along x first, then z.
  const Mesh* chunkMesh(size_t chunk, int lod) const {
    return chunk < chunks_.size() && lod >= 0 && lod < kLods ? chunks_[chunk].lod[lod].get() : nullptr;
  }

 private:
  struct Chunk {
    Bounds localBounds;
    std::shared_ptr<Mesh> lod[kLods];
  };
  struct Visible {
    float dist;   // to the chunk's bounds across the ground: picks the level of detail
    float depth;  // to its bounds in space: the drawing order and the far variant
    size_t chunk;
    Bounds bounds;
  };
  void Build();
  void PrepareMaterials();
  std::vector<Chunk> chunks_;
  std::vector<Visible> order_;
  std::shared_ptr<Material> farMaterial_;
  std::shared_ptr<Material> grainMaterial_;  // the near ground where the quality drops the fine detail
  std::weak_ptr<const Material> farOf_;
  uint64_t farVersion_ = 0;
  size_t lastFarChunks_ = 0;
  const TerrainData* builtFrom_ = nullptr;
  // The heights' range, kept so that culling does not rescan the whole grid every frame.
  mutable const float* rangeOf_ = nullptr;
  mutable size_t rangeSamples_ = 0;
  mutable float rangeLo_ = 0, rangeHi_ = 0;
  int builtChunkCells_ = 0;
  size_t lastTriangles_ = 0;
};

}  // namespace engine
