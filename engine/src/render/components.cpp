/*
 * Turns scene components into draw items: a camera supplies the matrices and the frustum, and mesh
 * renderers and the terrain append items to the caller's list. Boxes are tested against the
 * frustum in world space, so local boxes pass through TransformBounds first. The terrain rebuilds
 * its chunk meshes when its data pointer or chunk size differs from the last build; each
 * collection then prepares the materials, culls and sorts the chunks and picks a level of detail
 * for each. Quality settings are read while collecting, so a change there takes effect without a
 * rebuild.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/parallel.h"
#include "engine/core/startup_trace.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"

namespace engine {

// ---- frustum ----

Frustum Frustum::FromMatrix(const Mat4& m) {
  // GLM stores columns, so row i has to be gathered across the four columns. Adding a row to the w
  // row, or subtracting it, gives a plane that is positive inside, because a visible point has -w
  // <= x, y, z <= w.
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  Frustum f;
  f.planes[0] = row(3) + row(0);
  f.planes[1] = row(3) - row(0);
  f.planes[2] = row(3) + row(1);
  f.planes[3] = row(3) - row(1);
  f.planes[4] = row(3) + row(2);
  f.planes[5] = row(3) - row(2);
  for (auto& p : f.planes) {
    // Dividing by the normal's length makes the plane's result a distance in world units; a
    // degenerate plane of length zero is left as it is.
    float len = glm::length(Vec3(p));
    if (len > 0) p /= len;
  }
  return f;
}

bool Frustum::Intersects(const Bounds& b) const {
  for (const auto& p : planes) {
    Vec3 n(p);
    // Only the corner furthest along the plane's normal matters: if that one is outside, the whole
    // box is. For normal (1, 0, 0) and w = 5, a box centred at x = -7 with extent 1 gives -6 + 5 =
    // -1 and is culled.
    Vec3 corner = b.center + Vec3(n.x >= 0 ? b.extents.x : -b.extents.x, n.y >= 0 ? b.extents.y : -b.extents.y,
                                  n.z >= 0 ? b.extents.z : -b.extents.z);
    if (glm::dot(n, corner) + p.w < 0) return false;
  }
  // The test errs towards keeping: a box near a frustum edge can pass all the planes and still be
  // out of sight, but a box that reaches into the view is not dropped.
  return true;
}

// The box around the transformed box: the centre moves, each world extent sums the local
// extents weighed by the absolute matrix (the same box as the eight corners' min and max).
static Bounds TransformBounds(const Bounds& b, const Mat4& m) {
  Vec3 c(m * Vec4(b.center, 1));
  Vec3 e;
  // A box with extents of 1 turned 45 degrees about Y gets an X extent of 0.707 + 0.707 = 1.414.
  // The absolute values also keep extents positive under a mirroring scale.
  for (int r = 0; r < 3; ++r)
    e[r] = std::abs(m[0][r]) * b.extents.x + std::abs(m[1][r]) * b.extents.y + std::abs(m[2][r]) * b.extents.z;
  return {c, e};
}

// ---- camera ----

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("depth", &Camera::depth)
      .field("clearFlags", &Camera::clearFlags)
      .field("clearColor", &Camera::clearColor)
      .field("hdr", &Camera::hdr)
      .field("depthTexture", &Camera::depthTexture)
      .field("viewport", &Camera::viewport)
      .field("targetTexture", &Camera::targetTexture)
      .field("layerMask", &Camera::layerMask);
}

Mat4 Camera::viewMatrix() const {
  // Built from position and rotation alone, so a scale on the camera's object does not distort the
  // view.
  Mat4 world = glm::translate(Mat4(1), transform().position()) * glm::mat4_cast(transform().rotation());
  return glm::inverse(world);
}

Mat4 Camera::projectionMatrix(float aspectRatio) const {
  // The limits keep the matrix finite: an angle of 0 or 180 degrees or equal near and far planes
  // would divide by zero or blow up. With both clip distances 0, near becomes 0.001 and far 0.011.
  // The quality level's draw distance can shorten farClip but not extend it.
  float fov = std::clamp(fieldOfView, 1.0f, 179.0f) * kDegToRad;
  float n = std::max(0.001f, nearClip);
  float f = std::max(n + 0.01f, std::min(farClip, Quality::current().drawDistance));
  return glm::perspectiveLH_NO(fov, std::max(0.01f, aspectRatio), n, f);
}

// Falls back to 16:9 while the pixel height is still zero, which also avoids the division.
float Camera::aspect() const { return pixelHeight > 0 ? float(pixelWidth) / float(pixelHeight) : 16.0f / 9.0f; }

Frustum Camera::frustum(float aspectRatio) const {
  // With the view matrix included, the planes come out in world space, ready for world boxes.
  return Frustum::FromMatrix(projectionMatrix(aspectRatio) * viewMatrix());
}

// X and Y run from 0 to 1 across the view, with 0.5 in the middle; Z is the distance along the
// view direction, negative behind the camera. Callers must check Z, since a point behind the
// camera can still give X and Y within 0 to 1.
Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  Vec4 clip = projectionMatrix(aspect()) * viewMatrix() * Vec4(world, 1);
  Vec3 view(viewMatrix() * Vec4(world, 1));
  // In the camera's own plane w is about zero and the division below has no usable result; only Z
  // is meaningful then.
  if (std::abs(clip.w) < 1e-6f) return {0, 0, view.z};
  return {clip.x / clip.w * 0.5f + 0.5f, clip.y / clip.w * 0.5f + 0.5f, view.z};
}

Camera* Camera::main() {
  if (!Engine::HasCurrent()) return nullptr;
  // With several tagged cameras, the first in the engine's search order wins.
  for (Camera* c : Engine::Current().FindObjectsOfType<Camera>())
    if (c->object().CompareTag("MainCamera")) return c;
  return nullptr;
}

void Light::Reflect(TypeBuilder<Light>& t) {
  t.field("type", &Light::type)
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("range", &Light::range);
}

// ---- mesh renderer ----

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
  t.field("mesh", &MeshRenderer::mesh)
      .field("materials", &MeshRenderer::materials)
      .field("color", &MeshRenderer::color)
      .field("castShadows", &MeshRenderer::castShadows)
      .field("shadowStandIn", &MeshRenderer::shadowStandIn);
}

// Gives this renderer its own copy of the first material, so that changing it does not alter
// others that share the original. The copy is made on the first call and later calls return slot 0
// directly; the other slots stay shared.
std::shared_ptr<Material> MeshRenderer::material() {
  if (materials.empty()) materials.push_back(Assets::Load<Material>("material:lit"));
  if (!materials[0]) materials[0] = std::make_shared<Material>("lit");
  if (!instanced_) {
    materials[0] = materials[0]->Clone();
    instanced_ = true;
  }
  return materials[0];
}

Bounds MeshRenderer::worldBounds() const {
  if (!mesh) return {transform().position(), Vec3(0)};
  const Transform& t = transform();
  const Bounds& local = localBounds ? *localBounds : mesh->bounds();
  // The local box is compared as well as the transform's version, because a new mesh or a changed
  // override alters the box without moving the object.
  if (cachedVersion_ == t.version() && local.center == cachedLocal_.center && local.extents == cachedLocal_.extents)
    return cachedWorld_;
  cachedWorld_ = TransformBounds(local, t.localToWorld());
  cachedLocal_ = local;
  cachedVersion_ = t.version();
  return cachedWorld_;
}

// Does no culling of its own; each item carries its world bounds instead. There is one item per
// material, all over the same index range, and an empty material list still yields one item.
void MeshRenderer::CollectDraws(const Camera&, const Frustum&, std::vector<DrawItem>& out) {
  if (!mesh || batched_) return;
  if (shadowStandIn && Quality::current().shadows) return;
  // One material shared by every renderer with an empty slot, so it must not be modified through a
  // draw item.
  static const std::shared_ptr<Material> fallback = [] {
    auto m = std::make_shared<Material>("lit");
    m->SetColor("tint", Color::White());
    return m;
  }();
  size_t n = std::max<size_t>(1, materials.size());
  for (size_t i = 0; i < n; ++i) {
    DrawItem d;
    d.mesh = mesh;
    d.material = i < materials.size() && materials[i] ? materials[i] : fallback;
    d.model = transform().localToWorld();
    d.tint = color;
    d.worldBounds = worldBounds();
    d.firstIndex = firstIndex, d.indexCount = indexCount;
    out.push_back(std::move(d));
  }
}

// ---- terrain ----

void TerrainRenderer::Reflect(TypeBuilder<TerrainRenderer>& t) {
  t.field("terrain", &TerrainRenderer::terrain)
      .field("material", &TerrainRenderer::material)
      .field("chunkCells", &TerrainRenderer::chunkCells)
      .field("lodDistance", &TerrainRenderer::lodDistance)
      .field("castShadows", &TerrainRenderer::castShadows);
}

Bounds TerrainRenderer::worldBounds() const {
  if (!terrain || terrain->samplesX < 2 || terrain->samplesZ < 2) return {transform().position(), Vec3(0)};
  // The height range is kept until the height array's address or size changes; heights edited in
  // place keep the old range.
  if (rangeOf_ != terrain->heights.data() || rangeSamples_ != terrain->heights.size()) {
    rangeLo_ = terrain->minHeight();
    rangeHi_ = terrain->maxHeight();
    rangeOf_ = terrain->heights.data();
    rangeSamples_ = terrain->heights.size();
  }
  Bounds local = Bounds::FromMinMax({0, rangeLo_, 0}, {terrain->width(), rangeHi_, terrain->depth()});
  return TransformBounds(local, transform().localToWorld());
}

void TerrainRenderer::Build() {
  startup::Phase phase("build the ground's meshes");
  chunks_.clear();
  // Recorded before the checks below, so unusable terrain is logged once instead of being rebuilt
  // at every collection.
  builtFrom_ = terrain.get();
  // CollectDraws compares against the same clamped value; storing the raw one would make a setting
  // of 2 differ from 4 and rebuild every time.
  builtChunkCells_ = std::clamp(chunkCells, 4, 256);
  if (!terrain || terrain->samplesX < 2 || terrain->samplesZ < 2 ||
      terrain->heights.size() < size_t(terrain->samplesX) * terrain->samplesZ) {
    if (terrain) Log::Line("TerrainRenderer: terrain data is empty or too small");
    return;
  }
  const TerrainData& t = *terrain;
  const int cc = builtChunkCells_;
  const bool hasColors = t.colors.size() >= t.heights.size();
  // Pure processor work on data nothing else writes meanwhile, and it lies on the way to the
  // first frame: split across a few threads (rows of normals, then whole chunks).
  // One normal per sample, shared by every chunk and level of detail that uses the sample.
  std::vector<Vec3> sampleNormals(size_t(t.samplesX) * t.samplesZ);
  // Each row writes only its own slice of the array, so the threads need no lock.
  ParallelFor(t.samplesZ, [&](int j) {
    for (int i = 0; i < t.samplesX; ++i)
      sampleNormals[size_t(j) * t.samplesX + i] = t.NormalAt(i * t.cellSize, j * t.cellSize);
  });
  std::vector<std::pair<int, int>> origins;
  // The bounds count cells, not samples: 100 samples with 32 cells per chunk start chunks at 0,
  // 32, 64 and 96, the last 3 cells wide, while 97 samples give no empty chunk at 96.
  for (int cz = 0; cz < t.samplesZ - 1; cz += cc)
    for (int cx = 0; cx < t.samplesX - 1; cx += cc) origins.emplace_back(cx, cz);
  // Sized before the parallel loop, so each task fills its own element and nothing is reallocated
  // under another thread.
  chunks_.resize(origins.size());
  ParallelFor(int(origins.size()), [&](int index) {
    const int cx = origins[size_t(index)].first, cz = origins[size_t(index)].second;
    Chunk& ch = chunks_[size_t(index)];
    // These ends are inclusive: neighbouring chunks both contain the samples on their common edge.
    int x1 = std::min(cx + cc, t.samplesX - 1), z1 = std::min(cz + cc, t.samplesZ - 1);
    float lo = 1e30f, hi = -1e30f;
    for (int j = cz; j <= z1; ++j)
      for (int i = cx; i <= x1; ++i) lo = std::min(lo, t.sample(i, j)), hi = std::max(hi, t.sample(i, j));
    // Skirts hang below the chunk's edges so that neighbours of another level of detail leave no
    // gaps. Two edges of one line differ by at most the sum of their levels' departures from the
    // full grid, so a skirt that deep closes the gap; any deeper only adds pixels that the depth
    // test throws away. The landscape's own rim keeps a deep one (nothing lies beyond it).
    auto skirtDepth = [&](int i0, int j0, int di, int dj, int count, bool rim) {
      if (rim) return t.cellSize * 4;
      float worst = 0;
      for (int lod = 1; lod < kLods; ++lod) {
        const int step = 1 << lod;
        for (int k = 0; k < count; k += step) {
          // The last step is cut short at the edge's end, just as the vertex lists below end on
          // the last sample; the two must stay in step or the measured gap is wrong.
          const int k1 = std::min(k + step, count);
          const float h0 = t.sample(i0 + k * di, j0 + k * dj), h1 = t.sample(i0 + k1 * di, j0 + k1 * dj);
          for (int m = k + 1; m < k1; ++m) {
            // For heights 0, 3, 2 and a step of 2, the line passes the middle at 1, a departure of
            // 2. With a cell size of 1 the skirt becomes 2 * 2 + 0.25 = 4.25.
            float line = h0 + (h1 - h0) * float(m - k) / float(k1 - k);
            worst = std::max(worst, std::abs(line - t.sample(i0 + m * di, j0 + m * dj)));
          }
        }
      }
      return 2 * worst + t.cellSize * 0.25f;
    };
    const float skirtSouth = skirtDepth(cx, cz, 1, 0, x1 - cx, cz == 0);
    const float skirtNorth = skirtDepth(cx, z1, 1, 0, x1 - cx, z1 == t.samplesZ - 1);
    const float skirtWest = skirtDepth(cx, cz, 0, 1, z1 - cz, cx == 0);
    const float skirtEast = skirtDepth(x1, cz, 0, 1, z1 - cz, x1 == t.samplesX - 1);
    // One box serves all levels, so it must reach down to the deepest skirt; otherwise a chunk
    // could be culled while its skirt still shows.
    const float skirt = std::max({skirtSouth, skirtNorth, skirtWest, skirtEast});
    ch.localBounds = Bounds::FromMinMax({cx * t.cellSize, lo - skirt, cz * t.cellSize},
                                        {x1 * t.cellSize, hi, z1 * t.cellSize});
    for (int lod = 0; lod < kLods; ++lod) {
      int step = 1 << lod;
      auto m = std::make_shared<Mesh>();
      m->name = "TerrainChunk";
      std::vector<int> xs, zs;
      // Stops short of the end, which is then added once whatever the step: cells 0 to 5 at step 4
      // give 0, 4, 5.
      for (int i = cx; i < x1; i += step) xs.push_back(i);
      xs.push_back(x1);
      for (int j = cz; j < z1; j += step) zs.push_back(j);
      zs.push_back(z1);
      const int nx = int(xs.size()), nz = int(zs.size());
      const size_t verts = size_t(nx) * nz + 2 * size_t(nx + nz);
      m->vertices.reserve(verts), m->normals.reserve(verts), m->uv.reserve(verts), m->colors.reserve(verts);
      m->indices.reserve(6 * (size_t(nx - 1) * (nz - 1) + 2 * size_t(nx + nz)));
      // Only the position is lowered; normal, texture coordinate and colour come from the surface
      // sample, so a skirt is shaded like the edge above it.
      auto vertex = [&](int i, int j, float drop) {
        m->vertices.push_back({i * t.cellSize, t.sample(i, j) - drop, j * t.cellSize});
        m->normals.push_back(sampleNormals[size_t(j) * t.samplesX + i]);
        m->uv.push_back({float(i) / (t.samplesX - 1), float(j) / (t.samplesZ - 1)});
        m->colors.push_back(hasColors ? t.colors[size_t(j) * t.samplesX + i] : Color{0.45f, 0.5f, 0.35f, 1});
        return uint32_t(m->vertices.size() - 1);
      };
      for (int b = 0; b < nz; ++b)
        for (int a = 0; a < nx; ++a) vertex(xs[a], zs[b], 0);
      auto tri = [&](uint32_t p, uint32_t q, uint32_t r, Vec3 outward) {
        Vec3 n = glm::cross(m->vertices[q] - m->vertices[p], m->vertices[r] - m->vertices[p]);
        // Swapping two corners turns the face towards `outward`, so callers need not mind the
        // order. For (0,0,0), (1,0,0), (1,0,1) the cross product is (0,-1,0), against up, and the
        // last two are swapped.
        if (glm::dot(n, outward) < 0) std::swap(q, r);
        m->indices.insert(m->indices.end(), {p, q, r});
      };
      for (int b = 0; b + 1 < nz; ++b)
        for (int a = 0; a + 1 < nx; ++a) {
          // Relies on the grid vertices being added first, row by row, so that vertex (a, b) has
          // index b * nx + a.
          uint32_t p = b * nx + a, q = p + 1, r = p + nx, s = r + 1;
          tri(p, q, s, {0, 1, 0});
          tri(p, s, r, {0, 1, 0});
        }
      auto edge = [&](std::vector<uint32_t> top, float depth, Vec3 outward) {
        std::vector<uint32_t> bottom;
        for (uint32_t v : top) {
          Vec3 p = m->vertices[v];
          // Recovers the sample's grid position from its coordinates; rounding matters because the
          // division can land just below the whole number.
          int i = int(std::lround(p.x / t.cellSize)), j = int(std::lround(p.z / t.cellSize));
          bottom.push_back(vertex(i, j, depth));
        }
        for (size_t k = 0; k + 1 < top.size(); ++k) {
          tri(top[k], top[k + 1], bottom[k + 1], outward);
          tri(top[k], bottom[k + 1], bottom[k], outward);
        }
      };
      std::vector<uint32_t> south, north, west, east;
      for (int a = 0; a < nx; ++a) south.push_back(a), north.push_back((nz - 1) * nx + a);
      for (int b = 0; b < nz; ++b) west.push_back(b * nx), east.push_back(b * nx + nx - 1);
      edge(south, skirtSouth, {0, 0, -1});
      edge(north, skirtNorth, {0, 0, 1});
      edge(west, skirtWest, {-1, 0, 0});
      edge(east, skirtEast, {1, 0, 0});
      m->SetBounds(ch.localBounds);
      ch.lod[lod] = m;
    }
  });
}

// The ground's material and its variant without the fine detail, kept in step: the far one
// is a copy made again whenever the material changes.
void TerrainRenderer::PrepareMaterials() {
  if (!material) {
    material = std::make_shared<Material>("lit");
    material->SetColor("tint", Color::White());
  }
  const QualityLevel& q = Quality::current();
  const bool ground = material->shader() == "terrain";
  // Set before the copies below are made, so that they are cloned with the current distances.
  if (ground) material->SetVector("detailFade", {q.terrainDetailDistance * 0.28f, q.terrainDetailDistance, 0, 0});
  // After the other solid things, which hide a good share of it (the car, the props near the
  // eye): its hidden pixels are then rejected by the depth test before they are shaded.
  if (ground && material->renderQueue() < kQueueAfterOpaque - 2) material->SetRenderQueue(kQueueAfterOpaque - 2);
  if (!ground) {
    farMaterial_.reset();
    grainMaterial_.reset();
    return;
  }
  // A copy is stale when the material was replaced or its version moved on. Locking the weak
  // reference also catches a new material at a freed one's address.
  if (!farMaterial_ || farOf_.lock() != material || farVersion_ != material->version()) {
    farMaterial_ = material->Clone();
    farMaterial_->EnableKeyword("FAR");
    // Far chunks after the near ones: front to back across both.
    farMaterial_->SetRenderQueue(material->renderQueue() + 1);
    grainMaterial_ = material->Clone();
    grainMaterial_->EnableKeyword("FAR");
    grainMaterial_->EnableKeyword("GRAIN");
    farOf_ = material;
    farVersion_ = material->version();
  }
}

void TerrainRenderer::CollectDraws(const Camera& camera, const Frustum& frustum, std::vector<DrawItem>& out) {
  if (terrain.get() != builtFrom_ || std::clamp(chunkCells, 4, 256) != builtChunkCells_) Build();
  lastTriangles_ = 0;
  lastFarChunks_ = 0;
  if (chunks_.empty()) return;
  PrepareMaterials();
  const Mat4& model = transform().localToWorld();
  Vec3 eye = camera.transform().position();
  const QualityLevel& q = Quality::current();
  // At least 1, because a step of zero would never grow by doubling and would put every chunk at
  // the coarsest level.
  float lodStep = std::max(1.0f, lodDistance * q.terrainLodBias);
  order_.clear();
  for (size_t k = 0; k < chunks_.size(); ++k) {
    Bounds wb = TransformBounds(chunks_[k].localBounds, model);
    if (!frustum.Intersects(wb)) continue;
    // The gap between the eye and the box on each axis, zero where the eye is within its span: eye
    // at 100, centre 60, extent 16 gives 24.
    Vec3 d = glm::max(glm::abs(eye - wb.center) - wb.extents, Vec3(0));
    // The level of detail goes by the horizontal distance, so height above the ground does not
    // coarsen it; sorting and the far shader use the full distance.
    order_.push_back({glm::length(Vec2(d.x, d.z)), glm::length(d), k, wb});
  }
  // Front to back: nearer ground hides what lies behind it before that is shaded.
  std::sort(order_.begin(), order_.end(), [](const Visible& a, const Visible& b) { return a.depth < b.depth; });
  for (const Visible& v : order_) {
    const Chunk& ch = chunks_[v.chunk];
    int lod = 0;
    // Each level reaches twice as far as the one before. With a step of 100 the limits are 50,
    // 100, 200, so a chunk at 120 gets level 2, if there are that many.
    for (float reach = lodStep * 0.5f; lod + 1 < kLods && v.dist >= reach; reach *= 2) ++lod;
    DrawItem item;
    item.mesh = ch.lod[lod];
    // Wholly beyond the detail's reach, the cheaper shader gives the same picture.
    bool far = farMaterial_ && v.depth >= q.terrainDetailDistance;
    // Only the ground's own shader has the cheaper variants; any other material draws as it is.
    item.material = far ? farMaterial_ : (q.terrainFineDetail || !grainMaterial_) ? material : grainMaterial_;
    lastFarChunks_ += far ? 1 : 0;
    item.model = model;
    item.worldBounds = v.bounds;
    item.ground = true;
    lastTriangles_ += ch.lod[lod]->indices.size() / 3;
    out.push_back(std::move(item));
  }
}

}  // namespace engine
