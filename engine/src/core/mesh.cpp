/*
 * Derives bounds and normals from mesh geometry and samples a terrain height grid. The mesh
 * results reflect the vertices at the time of the call, so they must be recalculated after an
 * edit. NormalAt builds on HeightAt, which builds on sample, where indices are clamped to the
 * grid.
 */
#include "engine/core/mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Bounds::Encapsulate(Vec3 p) {
  Vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
  *this = FromMinMax(lo, hi);
}

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds_ = {};
    return;
  }
  // Starting from a vertex instead of zero keeps the origin out of the box.
  Vec3 lo = vertices[0], hi = vertices[0];
  for (const Vec3& v : vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vec3(0));
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
    // Left-handed world with clockwise front faces: this cross product points outwards.
    Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vec3& n : normals) {
    float l = glm::length(n);
    // Unused vertices and sums that cancel out have no direction; they get straight up instead of
    // a division by zero.
    n = l > 0 ? n / l : Vec3(0, 1, 0);
  }
  MarkChanged();
}

float TerrainData::sample(int i, int j) const {
  if (samplesX <= 0 || samplesZ <= 0 || heights.size() < size_t(samplesX) * size_t(samplesZ)) return 0;
  i = std::clamp(i, 0, samplesX - 1);
  j = std::clamp(j, 0, samplesZ - 1);
  // Rows run along x: with samplesX = 3, sample(1, 2) reads index 2 * 3 + 1 = 7.
  return heights[size_t(j) * samplesX + i];
}

// Blends the four samples around the point. With cellSize 2, x = 3 gives fx = 1.5, halfway between
// columns 1 and 2.
float TerrainData::HeightAt(float x, float z) const {
  if (cellSize <= 0) return 0;
  float fx = std::clamp(x / cellSize, 0.0f, float(std::max(samplesX - 1, 0)));
  float fz = std::clamp(z / cellSize, 0.0f, float(std::max(samplesZ - 1, 0)));
  int i = int(std::floor(fx)), j = int(std::floor(fz));
  float tx = fx - i, tz = fz - j;
  float h00 = sample(i, j), h10 = sample(i + 1, j), h01 = sample(i, j + 1), h11 = sample(i + 1, j + 1);
  return (h00 * (1 - tx) + h10 * tx) * (1 - tz) + (h01 * (1 - tx) + h11 * tx) * tz;
}

Vec3 TerrainData::NormalAt(float x, float z) const {
  float e = cellSize * 0.5f;
  float dx = HeightAt(x + e, z) - HeightAt(x - e, z);
  float dz = HeightAt(x, z + e) - HeightAt(x, z - e);
  // The heights are 2 * e apart, so this is the normal (-slope x, 1, -slope z) scaled by 2 * e,
  // which saves a division.
  return glm::normalize(Vec3(-dx, 2 * e, -dz));
}

float TerrainData::minHeight() const { return heights.empty() ? 0 : *std::min_element(heights.begin(), heights.end()); }
float TerrainData::maxHeight() const { return heights.empty() ? 0 : *std::max_element(heights.begin(), heights.end()); }

}  // namespace engine
