#include "game/gameplay/prop_models.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/asset.h"

using namespace engine;

namespace {

constexpr float kPi = 3.14159265f;

// A small deterministic generator: the same kind and variant give the same mesh on every machine.
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 0x9E3779B9u) {}
  float Next() {  // [0, 1)
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return float(s_ >> 8) / float(1u << 24);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  uint32_t s_;
};

Color Tint(Color c, float k) {
  return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

// Flat-faced triangles, each with its own vertices so every face keeps its own colour.
class Builder {
 public:
  std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();

  void Tri(Vec3 a, Vec3 b, Vec3 c, Color col, Vec3 inside) {
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0) std::swap(b, c), n = -n;
    float len = glm::length(n);
    if (len < 1e-9f) return;  // a degenerate face draws nothing
    n /= len;
    for (Vec3 p : {a, b, c}) {
      mesh->indices.push_back(uint32_t(mesh->vertices.size()));
      mesh->vertices.push_back(p);
      mesh->normals.push_back(n);
      mesh->uv.push_back(Vec2(0));
      mesh->colors.push_back(col);
    }
  }
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color col, Vec3 inside) {
    Tri(a, b, c, col, inside);
    Tri(a, c, d, col, inside);
  }
  // A horizontal ring of `n` points, each radius jittered by up to `jitter` of itself.
  static std::vector<Vec3> Ring(Vec3 centre, float radius, int n, float turn, float jitter, Rng& rng) {
    std::vector<Vec3> r;
    for (int i = 0; i < n; ++i) {
      float t = turn + 2 * kPi * float(i) / float(n);
      float k = 1 + jitter * (rng.Next() * 2 - 1);
      r.push_back(centre + Vec3(std::cos(t), 0, std::sin(t)) * radius * k);
    }
    return r;
  }
  // The side between two rings of the same size; `shade` varies the faces a little.
  void Band(const std::vector<Vec3>& lo, const std::vector<Vec3>& hi, Color col, Vec3 inside, Rng& rng, float shade) {
    for (size_t i = 0; i < lo.size(); ++i) {
      size_t j = (i + 1) % lo.size();
      Quad(lo[i], lo[j], hi[j], hi[i], Tint(col, 1 + shade * (rng.Next() * 2 - 1)), inside);
    }
  }
  void Fan(const std::vector<Vec3>& ring, Vec3 apex, Color col, Vec3 inside, Rng& rng, float shade) {
    for (size_t i = 0; i < ring.size(); ++i)
      Tri(ring[i], ring[(i + 1) % ring.size()], apex, Tint(col, 1 + shade * (rng.Next() * 2 - 1)), inside);
  }
  // A tube along Y from y0 to y1 at (x, z).
  void Trunk(Vec3 base, float height, float r0, float r1, int sides, Color col, Rng& rng) {
    auto lo = Ring(base, r0, sides, 0, 0, rng), hi = Ring(base + Vec3(0, height, 0), r1, sides, 0, 0, rng);
    Band(lo, hi, col, base + Vec3(0, height * 0.5f, 0), rng, 0.08f);
  }
  // A lumpy ball: a low-poly sphere whose points are pushed in and out.
  void Blob(Vec3 centre, Vec3 radii, int segments, int rings, float lump, Color col, Rng& rng, float flatBottom = -1) {
    std::vector<std::vector<Vec3>> rows;
    float turn = rng.Range(0, kPi);
    for (int r = 1; r < rings; ++r) {
      float phi = kPi * float(r) / float(rings);
      float y = -std::cos(phi), rad = std::sin(phi);
      std::vector<Vec3> row;
      for (int s = 0; s < segments; ++s) {
        float t = turn + 2 * kPi * (float(s) + (r % 2) * 0.5f) / float(segments);
        float k = 1 + lump * (rng.Next() * 2 - 1);
        Vec3 p(std::cos(t) * rad * k, std::max(y * k, flatBottom), std::sin(t) * rad * k);
        row.push_back(centre + p * radii);
      }
      rows.push_back(row);
    }
    Vec3 bottom = centre + Vec3(0, std::max(-1.0f, flatBottom), 0) * radii, top = centre + Vec3(0, radii.y, 0);
    Fan(rows.front(), bottom, Tint(col, 0.8f), centre, rng, 0.05f);
    for (size_t r = 0; r + 1 < rows.size(); ++r)
      Band(rows[r], rows[r + 1], Tint(col, 0.9f + 0.2f * float(r) / float(rows.size())), centre, rng, 0.07f);
    Fan(rows.back(), top, Tint(col, 1.12f), centre, rng, 0.05f);
  }

  std::shared_ptr<Mesh> Done(const std::string& name) {
    mesh->name = name;
    mesh->RecalculateBounds();
    return mesh;
  }
};

const Color kBark{0.36f, 0.25f, 0.17f, 1};

// 1 m tall, its foot at the origin: three or four tiers of needles, each a cone over a dark skirt.
std::shared_ptr<Mesh> Pine(int variant, bool snowy) {
  Rng rng(uint32_t(variant) * 7 + (snowy ? 101 : 11));
  Builder b;
  b.Trunk(Vec3(0), 0.3f, 0.045f, 0.03f, 6, kBark, rng);
  const Color needles = snowy ? Color{0.19f, 0.33f, 0.26f, 1} : Color{0.17f, 0.35f, 0.2f, 1};
  const Color snow{0.93f, 0.95f, 0.98f, 1};
  int tiers = 3 + variant % 2;
  float slim = rng.Range(0.8f, 1.1f);
  for (int t = 0; t < tiers; ++t) {
    float f = float(t) / float(tiers);
    float base = 0.14f + f * 0.6f, apex = base + 0.42f - f * 0.12f;
    float radius = (0.34f - f * 0.2f) * slim;
    int sides = 8;
    Vec3 c(rng.Range(-0.01f, 0.01f), base, rng.Range(-0.01f, 0.01f));
    auto rim = Builder::Ring(c, radius, sides, rng.Range(0, kPi), 0.12f, rng);
    // The skirt drops a little below the rim for a drooping edge.
    for (Vec3& p : rim) p.y -= rng.Range(0, 0.03f);
    Vec3 top(c.x, apex, c.z);
    Color tier = Tint(needles, rng.Range(0.9f, 1.1f));
    if (snowy) {
      // Snow on the upper part of each tier: split the cone where the snow line runs.
      std::vector<Vec3> line;
      for (Vec3 p : rim) line.push_back(glm::mix(p, top, 0.45f));
      b.Band(rim, line, tier, Vec3(c.x, (base + apex) * 0.4f, c.z), rng, 0.08f);
      b.Fan(line, top, snow, Vec3(c.x, base, c.z), rng, 0.03f);
    } else {
      b.Fan(rim, top, tier, Vec3(c.x, base, c.z), rng, 0.1f);
    }
    b.Fan(rim, Vec3(c.x, base + 0.05f, c.z), Tint(tier, 0.55f), top, rng, 0.05f);
  }
  return b.Done(snowy ? "Snowy pine" : "Pine");
}

// 1 m tall: a trunk that forks under two or three clumps of leaves in different greens.
std::shared_ptr<Mesh> Leafy(int variant) {
  Rng rng(uint32_t(variant) * 13 + 3);
  Builder b;
  float fork = rng.Range(0.35f, 0.45f);
  b.Trunk(Vec3(0), fork, 0.06f, 0.045f, 6, kBark, rng);
  const Color greens[3] = {{0.25f, 0.48f, 0.18f, 1}, {0.3f, 0.54f, 0.2f, 1}, {0.36f, 0.58f, 0.22f, 1}};
  int clumps = 2 + variant % 2;
  for (int i = 0; i < clumps; ++i) {
    float a = rng.Range(0, 2 * kPi), off = i == 0 ? 0.0f : rng.Range(0.1f, 0.16f);
    Vec3 c(std::cos(a) * off, fork + 0.22f + rng.Range(0, 0.16f) + (i == 0 ? 0.06f : 0), std::sin(a) * off);
    float r = i == 0 ? rng.Range(0.26f, 0.32f) : rng.Range(0.17f, 0.23f);
    b.Blob(c, Vec3(r, r * rng.Range(0.75f, 0.95f), r), 7, 5, 0.16f, greens[(variant + i) % 3], rng);
  }
  return b.Done("Leafy tree");
}

// About 1 m across and 0.6 m high: a few low clumps.
std::shared_ptr<Mesh> Bush(int variant, bool dry) {
  Rng rng(uint32_t(variant) * 17 + (dry ? 5 : 1));
  Builder b;
  const Color leaf = dry ? Color{0.5f, 0.47f, 0.27f, 1} : Color{0.24f, 0.45f, 0.19f, 1};
  int clumps = 2 + variant % 3;
  for (int i = 0; i < clumps; ++i) {
    float a = 2 * kPi * float(i) / float(clumps) + rng.Range(0, 1), off = i == 0 ? 0.0f : rng.Range(0.18f, 0.3f);
    float r = rng.Range(0.22f, 0.32f);
    Vec3 c(std::cos(a) * off, r * 0.7f, std::sin(a) * off);
    b.Blob(c, Vec3(r, r * 0.85f, r), 6, 4, 0.18f, Tint(leaf, rng.Range(0.85f, 1.12f)), rng, -0.7f);
  }
  return b.Done(dry ? "Dry bush" : "Bush");
}

// Fits a 1 m sphere around the origin (the rock's collider): an angular boulder, flat underneath.
std::shared_ptr<Mesh> Rock(int variant) {
  Rng rng(uint32_t(variant) * 19 + 7);
  Builder b;
  int segments = 6 + variant % 3;
  b.Blob(Vec3(0), Vec3(0.44f), segments, 4 + variant % 2, 0.12f, Color{0.78f, 0.78f, 0.78f, 1}, rng, -0.6f);
  return b.Done("Rock");
}

// 1 m tall: an eight-sided stem with a rounded top and zero to two bent arms.
std::shared_ptr<Mesh> Cactus(int variant) {
  Rng rng(uint32_t(variant) * 23 + 9);
  Builder b;
  const Color green{0.3f, 0.5f, 0.24f, 1};
  auto column = [&](Vec3 base, float height, float r) {
    auto lo = Builder::Ring(base, r, 8, 0, 0, rng), mid = Builder::Ring(base + Vec3(0, height, 0), r, 8, 0, 0, rng);
    auto cap = Builder::Ring(base + Vec3(0, height + r * 0.5f, 0), r * 0.6f, 8, 0, 0, rng);
    // Ribs: alternate faces lighter and darker.
    for (size_t i = 0; i < lo.size(); ++i) {
      size_t j = (i + 1) % lo.size();
      b.Quad(lo[i], lo[j], mid[j], mid[i], Tint(green, i % 2 ? 0.85f : 1.08f), base + Vec3(0, height * 0.5f, 0));
    }
    b.Band(mid, cap, Tint(green, 1.05f), base + Vec3(0, height, 0), rng, 0.04f);
    b.Fan(cap, base + Vec3(0, height + r * 0.8f, 0), Tint(green, 1.15f), base + Vec3(0, height, 0), rng, 0.03f);
  };
  const float r = 0.085f;
  column(Vec3(0), 0.9f, r);
  int arms = variant % 3;
  float side = rng.Next() < 0.5f ? -1.0f : 1.0f;
  for (int i = 0; i < arms; ++i, side = -side) {
    float y = rng.Range(0.3f, 0.55f), out = rng.Range(0.2f, 0.26f), a = rng.Range(-0.5f, 0.5f);
    Vec3 dir(std::cos(a) * side, 0, std::sin(a));
    // The elbow: a short horizontal box from the stem out to the upright.
    Vec3 from(0, y, 0), to = dir * out + Vec3(0, y, 0);
    Vec3 across = glm::normalize(glm::cross(dir, Vec3(0, 1, 0))) * (r * 0.7f), up(0, r * 0.7f, 0);
    Vec3 mid = (from + to) * 0.5f;
    b.Quad(from - across - up, to - across - up, to - across + up, from - across + up, green, mid);
    b.Quad(from + across - up, to + across - up, to + across + up, from + across + up, Tint(green, 0.9f), mid);
    b.Quad(from - across + up, to - across + up, to + across + up, from + across + up, Tint(green, 1.1f), mid);
    b.Quad(from - across - up, to - across - up, to + across - up, from + across - up, Tint(green, 0.7f), mid);
    column(to - Vec3(0, r * 0.7f, 0), rng.Range(0.2f, 0.35f), r * 0.75f);
  }
  return b.Done("Cactus");
}

// A 1 m wooden crate: planks on every face with dark gaps between them, and dark edge battens.
std::shared_ptr<Mesh> Crate(int variant) {
  Rng rng(uint32_t(variant) * 29 + 1);
  Builder b;
  const Color wood{0.69f, 0.49f, 0.27f, 1}, gap{0.22f, 0.14f, 0.08f, 1}, batten{0.42f, 0.27f, 0.14f, 1};
  const float h = 0.5f, e = 0.1f, lip = 0.02f;  // half size, batten width, how far battens stand out
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const int planks = 4;
  for (int a = 0; a < 3; ++a)
    for (float s : {1.0f, -1.0f}) {
      Vec3 n = axes[a] * s, u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
      // The dark backing shows through the gaps between the planks.
      b.Quad(n * (h - 0.005f) - u * h - v * h, n * (h - 0.005f) + u * h - v * h, n * (h - 0.005f) + u * h + v * h,
             n * (h - 0.005f) - u * h + v * h, gap, Vec3(0));
      for (int p = 0; p < planks; ++p) {
        float v0 = -h + 2 * h * float(p) / planks + 0.012f, v1 = -h + 2 * h * float(p + 1) / planks - 0.012f;
        Color c = Tint(wood, rng.Range(0.86f, 1.1f));
        b.Quad(n * h + u * -h + v * v0, n * h + u * h + v * v0, n * h + u * h + v * v1, n * h + u * -h + v * v1, c,
               Vec3(0));
      }
    }
  // Battens along the twelve edges: boxes standing `lip` proud of the planks.
  for (int a = 0; a < 3; ++a)
    for (float s1 : {-1.0f, 1.0f})
      for (float s2 : {-1.0f, 1.0f}) {
        Vec3 along = axes[a], u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
        Vec3 centre = u * s1 * (h - e * 0.5f + lip * 0.5f) + v * s2 * (h - e * 0.5f + lip * 0.5f);
        Vec3 half = along * (h + lip) + u * (e * 0.5f + lip * 0.5f) + v * (e * 0.5f + lip * 0.5f);
        Color c = Tint(batten, rng.Range(0.9f, 1.1f));
        for (int f = 0; f < 3; ++f)
          for (float fs : {-1.0f, 1.0f}) {
            Vec3 fn = axes[f] * fs;
            Vec3 fu = axes[(f + 1) % 3], fv = axes[(f + 2) % 3];
            Vec3 fc = centre + fn * glm::dot(half, axes[f]);
            Vec3 du = fu * glm::dot(half, fu), dv = fv * glm::dot(half, fv);
            b.Quad(fc - du - dv, fc + du - dv, fc + du + dv, fc - du + dv, c, centre);
          }
      }
  return b.Done("Crate");
}

}  // namespace

std::shared_ptr<Mesh> BuildPropMesh(const std::string& kind, int variant, std::string& error) {
  variant = ((variant % kPropVariants) + kPropVariants) % kPropVariants;
  if (kind == "pine") return Pine(variant, false);
  if (kind == "snowpine") return Pine(variant, true);
  if (kind == "leafy") return Leafy(variant);
  if (kind == "bush") return Bush(variant, false);
  if (kind == "drybush") return Bush(variant, true);
  if (kind == "rock") return Rock(variant);
  if (kind == "cactus") return Cactus(variant);
  if (kind == "crate") return Crate(variant);
  error = "no prop kind '" + kind + "'";
  return nullptr;
}

void RegisterPropMeshes() {
  // "prop:<kind>/<variant>", the variant optional.
  Assets::RegisterLoader(typeid(Mesh), "prop:", [](const std::string& path, std::string& error) {
    std::string rest = path.substr(5), kind = rest;
    int variant = 0;
    size_t slash = rest.find('/');
    if (slash != std::string::npos) {
      kind = rest.substr(0, slash);
      std::string num = rest.substr(slash + 1);
      if (num.empty() || num.size() > 4 ||
          !std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return error = path + ": the variant must be a number", std::shared_ptr<Asset>();
      variant = std::stoi(num);
    }
    auto m = BuildPropMesh(kind, variant, error);
    if (!m) error = path + ": " + error;
    return std::shared_ptr<Asset>(m);
  });
}
