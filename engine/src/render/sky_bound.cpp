#include "render/sky_bound.h"

#include <algorithm>
#include <cmath>

#include "engine/core/mesh.h"

namespace engine {

// A ray that leaves the eye above the ground and comes down to the ground's lowest height while
// still over the ground has crossed its surface on the way, so it cannot reach the sky. It gets
// there within the far plane when it falls at least h / far per metre (h the eye's height above
// the lowest point), and before it passes the nearest rim when it falls at least h per
// sqrt(h^2 + rim^2). The ground's level-of-detail meshes keep every vertex on a sample and hang
// skirts below their seams, so that surface is closed from above.
float SkyFloor(const TerrainData& ground, float lowestY, const Mat4& localToWorld, Vec3 eye, float nearReach,
               float farClip) {
  const TerrainData& g = ground;
  if (g.samplesX < 2 || g.samplesZ < 2 || g.heights.size() < size_t(g.samplesX) * size_t(g.samplesZ) ||
      !(g.cellSize > 0) || !(farClip > 0))
    return -1;
  const Vec3 ax(localToWorld[0]), ay(localToWorld[1]), az(localToWorld[2]), origin(localToWorld[3]);
  const float lx = glm::length(ax), lz = glm::length(az);
  constexpr float kTilt = 1e-4f;
  const bool upright = lx > 0 && lz > 0 && ay.y > 0 && std::abs(ay.x) <= kTilt * ay.y &&
                       std::abs(ay.z) <= kTilt * ay.y && std::abs(ax.y) <= kTilt * lx && std::abs(az.y) <= kTilt * lz &&
                       std::abs(glm::dot(ax, az)) <= kTilt * lx * lz;
  if (!upright) return -1;
  // The eye over the ground's own grid, in its local units.
  const Vec3 rel = eye - origin;
  const float ex = glm::dot(rel, ax) / (lx * lx), ez = glm::dot(rel, az) / (lz * lz);
  const float rim = std::min({ex * lx, (g.width() - ex) * lx, ez * lz, (g.depth() - ez) * lz});
  if (!(rim > 0)) return -1;  // off the ground (or not a number): the sky may show anywhere
  // Nothing of the ground may lie within the near plane's reach (it would be clipped away): the
  // highest sample of the cells under that circle stays below it.
  const float rx = nearReach / lx, rz = nearReach / lz;
  const int i0 = std::max(0, int(std::floor((ex - rx) / g.cellSize)));
  const int i1 = std::min(g.samplesX - 1, int(std::ceil((ex + rx) / g.cellSize)));
  const int j0 = std::max(0, int(std::floor((ez - rz) / g.cellSize)));
  const int j1 = std::min(g.samplesZ - 1, int(std::ceil((ez + rz) / g.cellSize)));
  float top = -INFINITY;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) top = std::max(top, g.sample(i, j));
  if (!(eye.y - nearReach > origin.y + ay.y * top)) return -1;
  const float h = eye.y - lowestY;
  // A little lower than the exact bound: the ground's edges in the picture round to pixels.
  const float fall = std::max(h / farClip, h / std::sqrt(h * h + rim * rim)) + 0.005f;
  return fall < 1 ? -fall : -1;
}

}  // namespace engine
