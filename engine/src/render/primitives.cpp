/*
 * Builds simple meshes and a noise terrain in code, so they need no files. The shape makers append
 * vertices and pass each triangle through AddTri with an outward direction, then Finish names the
 * mesh and has its bounds computed. MakeNoiseTerrain sums octaves of hashed noise into heights
 * and, in a second pass, colours the samples by height and slope. RegisterMeshLoaders ties both to
 * asset paths such as "mesh:cube", building a new object per load.
 */
#include "engine/render/primitives.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {

// Our winding is clockwise seen from the front, which in a left-handed world means
// cross(b - a, c - a) points out of the front face. Every triangle is checked against an
// outward hint so generators cannot get it wrong.
void AddTri(Mesh& m, uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
  Vec3 n = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
  // For MakeQuad's first triangle the cross product is (0, 0, 1) against a normal of (0, 0, -1):
  // the dot is -1, so b and c swap.
  if (glm::dot(n, outward) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

uint32_t AddVertex(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
  m.vertices.push_back(p);
  m.normals.push_back(n);
  m.uv.push_back(uv);
  return uint32_t(m.vertices.size() - 1);
}

// u and v are half edges, so the quad spans twice their length. Its four vertices belong to it
// alone, which keeps the normal flat right up to the edge.
void AddQuad(Mesh& m, Vec3 center, Vec3 u, Vec3 v, Vec3 normal) {
  uint32_t a = AddVertex(m, center - u - v, normal, {0, 0});
  uint32_t b = AddVertex(m, center + u - v, normal, {1, 0});
  uint32_t c = AddVertex(m, center + u + v, normal, {1, 1});
  uint32_t d = AddVertex(m, center - u + v, normal, {0, 1});
  AddTri(m, a, b, c, normal);
  AddTri(m, a, c, d, normal);
}

std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> m, const char* name) {
  m->name = name;
  m->RecalculateBounds();
  return m;
}

}  // namespace

std::shared_ptr<Mesh> MakeCube(float size) {
  auto m = std::make_shared<Mesh>();
  float h = size * 0.5f;
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float s : {1.0f, -1.0f}) {
      Vec3 n = axes[a] * s;
      // For a = 0 the normal runs along x and the edges along y and z. Both signs use the same
      // edges; AddTri turns the winding where needed.
      Vec3 u = axes[(a + 1) % 3] * h, v = axes[(a + 2) % 3] * h;
      AddQuad(*m, n * h, u, v, n);
    }
  return Finish(m, "Cube");
}

std::shared_ptr<Mesh> MakeSphere(int segments, int rings, float radius) {
  segments = std::clamp(segments, 3, 256);
  rings = std::clamp(rings, 2, 256);
  auto m = std::make_shared<Mesh>();
  for (int r = 0; r <= rings; ++r) {
    float phi = float(M_PI) * r / rings;
    // The last column repeats the first at the same place with u = 1, so the texture does not run
    // backwards across the seam.
    for (int s = 0; s <= segments; ++s) {
      float theta = 2 * float(M_PI) * s / segments;
      Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      AddVertex(*m, n * radius, n, {float(s) / segments, 1 - float(r) / rings});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // a and b lie on ring r, c and d on the next. With 8 segments a row has 9 vertices: r = 1, s
      // = 2 gives 11, 12, 20 and 21.
      uint32_t a = r * (segments + 1) + s, b = a + 1, c = a + segments + 1, d = c + 1;
      // The tiny offset keeps normalize off a zero vector, as with radius 0.
      Vec3 mid = glm::normalize(m->vertices[a] + m->vertices[d] + Vec3(1e-6f));
      // At the poles a row shrinks to one point, so one triangle of each cell there would have no
      // area and is left out.
      if (r != 0) AddTri(*m, a, b, c, mid);
      if (r != rings - 1) AddTri(*m, b, d, c, mid);
    }
  return Finish(m, "Sphere");
}

std::shared_ptr<Mesh> MakePlane(float size, int cells) {
  cells = std::clamp(cells, 1, 512);
  auto m = std::make_shared<Mesh>();
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i)
      AddVertex(*m, {(float(i) / cells - 0.5f) * size, 0, (float(j) / cells - 0.5f) * size}, {0, 1, 0},
                {float(i) / cells, float(j) / cells});
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      uint32_t a = j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
      AddTri(*m, a, b, d, {0, 1, 0});
      AddTri(*m, a, d, c, {0, 1, 0});
    }
  return Finish(m, "Plane");
}

std::shared_ptr<Mesh> MakeCylinder(int segments, float radius, float height) {
  segments = std::clamp(segments, 3, 256);
  auto m = std::make_shared<Mesh>();
  float h = height * 0.5f;
  for (int s = 0; s < segments; ++s) {
    float t0 = 2 * float(M_PI) * s / segments, t1 = 2 * float(M_PI) * (s + 1) / segments;
    Vec3 d0(std::cos(t0), 0, std::sin(t0)), d1(std::cos(t1), 0, std::sin(t1));
    // Three segments at least keep d0 and d1 from being opposite, where this sum would be zero.
    Vec3 mid = glm::normalize(d0 + d1);
    uint32_t a = AddVertex(*m, d0 * radius + Vec3(0, -h, 0), d0, {float(s) / segments, 0});
    uint32_t b = AddVertex(*m, d1 * radius + Vec3(0, -h, 0), d1, {float(s + 1) / segments, 0});
    uint32_t c = AddVertex(*m, d1 * radius + Vec3(0, h, 0), d1, {float(s + 1) / segments, 1});
    uint32_t d = AddVertex(*m, d0 * radius + Vec3(0, h, 0), d0, {float(s) / segments, 1});
    AddTri(*m, a, b, c, mid);
    AddTri(*m, a, c, d, mid);
    // Caps have vertices of their own, since their normals point up or down while the side's point
    // outward at the same rim.
    for (float y : {h, -h}) {
      Vec3 n(0, y > 0 ? 1 : -1, 0);
      uint32_t o = AddVertex(*m, {0, y, 0}, n, {0.5f, 0.5f});
      uint32_t p = AddVertex(*m, d0 * radius + Vec3(0, y, 0), n, {0.5f + d0.x * 0.5f, 0.5f + d0.z * 0.5f});
      uint32_t q = AddVertex(*m, d1 * radius + Vec3(0, y, 0), n, {0.5f + d1.x * 0.5f, 0.5f + d1.z * 0.5f});
      AddTri(*m, o, p, q, n);
    }
  }
  return Finish(m, "Cylinder");
}

std::shared_ptr<Mesh> MakeQuad() {
  auto m = std::make_shared<Mesh>();
  AddQuad(*m, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
  return Finish(m, "Quad");
}

namespace {

uint32_t Hash2(int x, int y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
  h ^= h >> 16, h *= 0x7FEB352Du, h ^= h >> 15, h *= 0x846CA68Bu, h ^= h >> 16;
  return h;
}

float ValueNoise(float x, float y, uint32_t seed) {
  // Floor, not truncation: -0.25 belongs to cell -1 with a fraction of 0.75.
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  float fx = x - xi, fy = y - yi;
  // 24 bits fit a float exactly, which gives corner values from 0 to 1.
  auto corner = [&](int dx, int dy) { return (Hash2(xi + dx, yi + dy, seed) & 0xFFFFFF) / float(0xFFFFFF); };
  // The curve has no slope at either end, so neighbouring cells join without a crease: 0.25
  // becomes 0.15625.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = Lerp(corner(0, 0), corner(1, 0), sx), b = Lerp(corner(0, 1), corner(1, 1), sx);
  return Lerp(a, b, sy);
}

Color Mix(Color a, Color b, float t) {
  t = Clamp01(t);
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), 1};
}

}  // namespace

std::shared_ptr<TerrainData> MakeNoiseTerrain(const NoiseTerrainSettings& s) {
  auto t = std::make_shared<TerrainData>();
  int n = std::clamp(s.samples, 2, 4097);
  t->samplesX = t->samplesZ = n;
  t->cellSize = std::max(0.01f, s.cellSize);
  t->heights.resize(size_t(n) * n);
  t->colors.resize(size_t(n) * n);
  float norm = 0, amp = 1;
  // The sum of the amplitudes, 1.9375 for five octaves; dividing by it keeps the heights between 0
  // and s.height.
  for (int o = 0; o < std::max(1, s.octaves); ++o) norm += amp, amp *= 0.5f;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float x = i * t->cellSize / std::max(1.0f, s.featureSize), z = j * t->cellSize / std::max(1.0f, s.featureSize);
      float h = 0, a = 1, f = 1;
      for (int o = 0; o < std::max(1, s.octaves); ++o) {
        // Each octave has its own seed, or the finer ones would repeat the coarse lattice's
        // values.
        h += a * ValueNoise(x * f, z * f, s.seed + uint32_t(o) * 1013u);
        a *= 0.5f, f *= 2.0f;
      }
      t->heights[size_t(j) * n + i] = (h / norm) * s.height;
    }
  const Color sand{0.76f, 0.66f, 0.45f}, grass{0.36f, 0.52f, 0.24f}, dirt{0.50f, 0.38f, 0.25f},
      rock{0.52f, 0.50f, 0.48f};
  // Colours wait for the finished heights, as they need the full range and the slopes.
  float lo = t->minHeight(), hi = t->maxHeight();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float h = (t->heights[size_t(j) * n + i] - lo) / std::max(0.001f, hi - lo);
      Vec3 nrm = t->NormalAt(i * t->cellSize, j * t->cellSize);
      // From 0.25 to 0.45 the second mix has a negative weight that clamps to plain grass; 0.65 is
      // half dirt, 0.85 all dirt.
      Color c = h < 0.25f ? Mix(sand, grass, h / 0.25f) : Mix(grass, dirt, (h - 0.45f) / 0.4f);
      // Rock begins where the normal's y falls under 0.85 and covers all at 0.6.
      c = Mix(c, rock, (0.85f - nrm.y) * 4);
      // A little per-sample variation keeps the flat-shaded look from banding.
      float jitter = ((Hash2(i, j, s.seed ^ 0xABCDu) & 255) / 255.0f - 0.5f) * 0.06f;
      t->colors[size_t(j) * n + i] = {Clamp01(c.r + jitter), Clamp01(c.g + jitter), Clamp01(c.b + jitter), 1};
    }
  t->path = "terrain:noise";
  return t;
}

void RegisterMeshLoaders() {
  Assets::RegisterLoader(typeid(Mesh), [](const std::string& path, std::string& error) -> std::shared_ptr<Asset> {
    std::shared_ptr<Mesh> m;
    if (path == "mesh:cube") m = MakeCube();
    else if (path == "mesh:sphere") m = MakeSphere();
    else if (path == "mesh:plane") m = MakePlane();
    else if (path == "mesh:cylinder") m = MakeCylinder();
    else if (path == "mesh:quad") m = MakeQuad();
    if (!m) error = path + ": no such mesh";
    return m;
  });
  Assets::RegisterLoader(typeid(TerrainData),
                         [](const std::string& path, std::string& error) -> std::shared_ptr<Asset> {
                           if (path == "terrain:demo") {
                             NoiseTerrainSettings s;
                             // 257 samples make 256 cells of 2 units, so 512 on a side.
                             s.samples = 257;
                             s.cellSize = 2;
                             s.height = 40;
                             s.featureSize = 120;
                             s.octaves = 5;
                             s.seed = 1234;
                             return MakeNoiseTerrain(s);
                           }
                           error = path + ": no such terrain";
                           return nullptr;
                         });
}

}  // namespace engine
