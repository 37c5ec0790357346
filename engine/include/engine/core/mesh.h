#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/math.h"

namespace engine {

/// Axis-aligned box.
struct Bounds {
  Vec3 center{0};
  Vec3 extents{0};  // half size
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  void Encapsulate(Vec3 p);
  static Bounds FromMinMax(Vec3 lo, Vec3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
};

/// CPU mesh data shared by rendering (draws it) and physics (static triangle colliders).
/// `version` grows on every change so the GPU copy knows when to re-upload.
class Mesh : public Asset {
 public:
  std::string name;
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  std::vector<Color> colors;      // optional per-vertex colours (flat-shaded low-poly look)
  std::vector<uint32_t> indices;  // triangles, clockwise seen from the front (left-handed world)

  const Bounds& bounds() const { return bounds_; }
  /// Recomputes the bounds from the vertices.
  void RecalculateBounds();
  /// Sets fixed bounds (kept until the next RecalculateBounds).
  void SetBounds(const Bounds& b) { bounds_ = b; }
  /// Smooth normals from the triangles.
  void RecalculateNormals();
  /// Marks the data as changed (call after editing the arrays).
  void MarkChanged() { ++version_; }
  uint64_t version() const { return version_; }

 private:
  Bounds bounds_;
  uint64_t version_ = 1;
};

/// A regular grid of heights: the landscapes' ground for both physics and rendering.
/// Sample (i, j) lies at local (i * cellSize, heights[j * samplesX + i], j * cellSize).
class TerrainData : public Asset {
 public:
  int samplesX = 0;
  int samplesZ = 0;
  float cellSize = 1;
  std::vector<float> heights;
  std::vector<Color> colors;  // optional per-sample ground colour

  float width() const { return (samplesX - 1) * cellSize; }
  float depth() const { return (samplesZ - 1) * cellSize; }
  /// Height at a local x, z (bilinear; clamped at the edges).
  float HeightAt(float x, float z) const;
  Vec3 NormalAt(float x, float z) const;
  float minHeight() const;
  float maxHeight() const;
  float sample(int i, int j) const;
};

}  // namespace engine
