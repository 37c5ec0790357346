#include "game/gameplay/landscape.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/parallel.h"

using engine::Color;
using engine::TerrainData;

namespace landscape {
namespace {

uint32_t Hash(int x, int z, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(z) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
float Lattice(int x, int z, uint32_t seed) { return float(Hash(x, z, seed) & 0xFFFFFF) / float(0xFFFFFF); }
float Smooth(float t) { return t * t * (3 - 2 * t); }

// Value noise in 0..1 with a feature size of one unit.
float Noise(float x, float z, uint32_t seed) {
  int ix = int(std::floor(x)), iz = int(std::floor(z));
  float fx = Smooth(x - ix), fz = Smooth(z - iz);
  float a = Lattice(ix, iz, seed), b = Lattice(ix + 1, iz, seed);
  float c = Lattice(ix, iz + 1, seed), d = Lattice(ix + 1, iz + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fz;
}

float Fbm(float x, float z, int octaves, uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += Noise(x, z, seed + uint32_t(o) * 101u) * amp;
    norm += amp;
    amp *= 0.5f;
    x *= 2.03f;
    z *= 2.03f;
  }
  return sum / norm;
}

struct Style {
  uint32_t seed;
  float height;       // metres of relief
  float featureSize;  // metres of the coarsest octave
  float flat;         // height of the straight, the pad and the spawn
};

// Each landscape has its own seed, far apart so that no octave of one repeats an octave of
// another (the octaves step the seed by 101).
Style StyleOf(Kind k) {
  switch (k) {
    case Kind::Snow: return {101, 26, 150, 26 * 0.35f};
    case Kind::Green: return {7919, 34, 140, 12};
    case Kind::Desert: return {15485, 12, 95, 4};
  }
  return {};
}

float Square(float v) { return v * v; }

float SmoothStep(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

struct Outcrop {
  float x, z, radius, height;
};

// A handful of rock outcrops, well away from the straight, the pad and the road, and apart.
std::vector<Outcrop> PlaceOutcrops(const Layout& L, uint32_t seed) {
  std::vector<Outcrop> out;
  const float size = (L.samples - 1) * L.cellSize;
  for (int k = 0; k < 200 && out.size() < 8; ++k) {
    // Taller than the dunes around them, so that they stand out over the crests.
    Outcrop o{60 + Lattice(k, 1, seed + 41) * (size - 120), 60 + Lattice(k, 2, seed + 41) * (size - 120),
              14 + 12 * Lattice(k, 3, seed + 41), 11 + 8 * Lattice(k, 4, seed + 41)};
    // Their whole foot clear of the props beside the straight (up to 40 m out).
    bool clear = std::abs(o.x - L.straightX) > 45 + 1.4f * o.radius &&
                 std::hypot(o.x - L.padX, o.z - L.padZ) > L.padRadius + 45 + o.radius &&
                 !(o.x > L.straightX && o.x < L.padX + L.padRadius && std::abs(o.z - L.padZ) < 45 + o.radius);
    for (const Outcrop& p : out) clear = clear && std::hypot(o.x - p.x, o.z - p.z) > 110;
    if (clear) out.push_back(o);
  }
  return out;
}

struct Tint {
  Color low, high, steep;
};

Tint TintOf(Kind k) {
  switch (k) {
    case Kind::Snow: return {{0.88f, 0.91f, 0.95f}, {0.97f, 0.98f, 1.0f}, {0.55f, 0.58f, 0.64f}};
    case Kind::Green: return {{0.30f, 0.52f, 0.22f}, {0.45f, 0.62f, 0.28f}, {0.46f, 0.38f, 0.27f}};
    case Kind::Desert: return {{0.83f, 0.72f, 0.55f}, {0.89f, 0.79f, 0.63f}, {0.59f, 0.44f, 0.35f}};
  }
  return {};
}

// How much the driving features flatten the ground at x, z: 1 on the straight, the pad and the
// road between them, blending out over some 15-20 m.
float FeatureWeight(float x, float z, const Layout& L) {
  float ds = std::abs(x - L.straightX);
  float alongStraight = SmoothStep(L.straightStartZ - 33, L.straightStartZ - 3, z) *
                        (1 - SmoothStep(L.straightEndZ + 3, L.straightEndZ + 33, z));
  // Level out to a few metres past the edge so the whole width is flat, then blend.
  float wStraight = (1 - SmoothStep(L.straightHalfWidth + 3, L.straightHalfWidth + 17, ds)) * alongStraight;
  // Plain square roots: hypot's care for overflow costs more than the rest of a sample here.
  float dp = std::sqrt(Square(x - L.padX) + Square(z - L.padZ));
  float wPad = 1 - SmoothStep(L.padRadius + 3, L.padRadius + 23, dp);
  float road = (1 - SmoothStep(6, 16, std::abs(z - L.padZ))) * (x > L.straightX && x < L.padX ? 1.0f : 0.0f);
  // The junction of the road and the straight is level well beyond both, so a car may cut the
  // corner towards the box field without dropping into the ground beside them.
  float junction = 1 - SmoothStep(L.junctionRadius, L.junctionRadius + 15,
                                  std::sqrt(Square(x - L.straightX - L.junctionRadius * 0.6f) + Square(z - L.padZ)));
  // A level run-up from the south to the ramp at the pad's rim: without it the car would come
  // down the pad's bank into the ramp's foot.
  float runUp = (1 - SmoothStep(L.padRunUpHalfWidth, L.padRunUpHalfWidth + 14, std::abs(x - L.padX))) *
                SmoothStep(L.padZ - L.padRadius - L.padRunUpLength - 20, L.padZ - L.padRadius - L.padRunUpLength, z) *
                (z < L.padZ ? 1.0f : 0.0f);
  return std::max({wStraight, wPad, road, runUp, junction});
}

// Rolling grassy hills: broad, smooth swells whose outlines wander (the coordinates are warped by
// a slower noise), the highest of them rising into steeper crests in some parts of the map.
float GreenHills(float x, float z, const Style& st) {
  float wx = x + 80 * (Noise(x / 300, z / 300, st.seed + 11) - 0.5f);
  float wz = z + 80 * (Noise(x / 300, z / 300, st.seed + 13) - 0.5f);
  float f = st.featureSize;
  float rolling = 0.66f * Noise(wx / f, wz / f, st.seed) +
                  0.26f * Noise(wx / (f * 0.45f), wz / (f * 0.45f), st.seed + 1) +
                  0.08f * Noise(wx / (f * 0.2f), wz / (f * 0.2f), st.seed + 2);
  // Stretched to about 0..1 (the noise keeps near its middle), never clamped: a clamp is a plateau.
  float s = std::max(0.0f, (rolling - 0.15f) / 0.7f);
  float crests = SmoothStep(0.3f, 0.8f, Noise(x / 260, z / 260, st.seed + 31));
  return st.height * (0.75f * s + 0.7f * s * s * s * s * crests);
}

// A dune's cross-section over one wavelength, 0 in the trough, 1 on the crest: a flat between
// the dunes, a long gentle climb on the windward side and a short steep slip face in the lee.
float DuneProfile(float t) {
  constexpr float kFlat = 0.18f, kCrest = 0.76f;
  if (t < kFlat) return 0;
  if (t < kCrest) return Smooth((t - kFlat) / (kCrest - kFlat));
  return 1 - Smooth((t - kCrest) / (1 - kCrest));
}

// Desert: rows of dunes across a west wind, their crests bending and changing height along their
// length, fading out into flat pans, with a few rock outcrops standing out of the sand.
float Dunes(float x, float z, const Style& st, const std::vector<Outcrop>& outcrops) {
  constexpr float kWavelength = 110;
  // Distance along the wind (from slightly south of west), bent so the crests wander.
  float s = x * 0.94f + z * 0.34f + 60 * (Noise(x / 170, z / 170, st.seed + 3) - 0.5f) +
            14 * (Noise(x / 55, z / 55, st.seed + 5) - 0.5f);
  float phase = s / kWavelength;
  float dune = DuneProfile(phase - std::floor(phase));
  float crestHeight = 0.45f + 0.75f * Noise(x / 150, z / 150, st.seed + 7);
  float field = SmoothStep(0.3f, 0.52f, Fbm(x / 260, z / 260, 2, st.seed + 37));
  float base = 3 * Fbm(x / 220, z / 220, 2, st.seed + 19);
  float h = base + dune * crestHeight * field * st.height;
  for (const Outcrop& o : outcrops) {
    float dx = x - o.x, dz = z - o.z, reach = o.radius * 1.4f;
    if (dx * dx + dz * dz > reach * reach) continue;
    float d = std::sqrt(dx * dx + dz * dz);
    // A ragged rim and a flat, slightly broken top: a butte, not a cone.
    float r = d / o.radius + 0.3f * (Noise(x / 7, z / 7, st.seed + 23) - 0.5f);
    float rock = 1 - SmoothStep(0.6f, 1.0f, r);
    h = std::max(h, base + o.height * rock * (0.9f + 0.1f * Noise(x / 5, z / 5, st.seed + 29)));
  }
  return h;
}

}  // namespace

const Layout& DefaultLayout() {
  static const Layout l;
  return l;
}

std::shared_ptr<TerrainData> Make(Kind kind, const Layout& L) {
  const Style st = StyleOf(kind);
  auto t = std::make_shared<TerrainData>();
  t->samplesX = t->samplesZ = L.samples;
  t->cellSize = L.cellSize;
  t->heights.resize(size_t(L.samples) * L.samples);
  t->colors.resize(t->heights.size());
  const float size = (L.samples - 1) * L.cellSize;
  const std::vector<Outcrop> outcrops = kind == Kind::Desert ? PlaceOutcrops(L, st.seed) : std::vector<Outcrop>{};
  // Every sample is a function of its own position (and, for the colours, of heights already
  // made), so the result is the same on any thread count.
  engine::ParallelFor(L.samples, [&](int j) {
    for (int i = 0; i < L.samples; ++i) {
      float x = i * L.cellSize, z = j * L.cellSize;
      float h = 0;
      switch (kind) {
        case Kind::Snow: h = Fbm(x / st.featureSize, z / st.featureSize, 5, st.seed) * st.height; break;
        case Kind::Green: h = GreenHills(x, z, st); break;
        case Kind::Desert: h = Dunes(x, z, st, outcrops); break;
      }
      // A rim towards the edge keeps the view closed and the car inside.
      float edge = std::min(std::min(x, size - x), std::min(z, size - z));
      h += (1 - SmoothStep(0, 40, edge)) * 18;
      h = h + (st.flat - h) * FeatureWeight(x, z, L);
      t->heights[size_t(j) * L.samples + i] = h;
    }
  });
  // Vertex colours: only the alpha is the ground material's (the worn track); the colour is a
  // plain tint by height and slope for anything that draws the terrain with a lit material.
  const Tint tint = TintOf(kind);
  engine::ParallelFor(L.samples, [&](int j) {
    for (int i = 0; i < L.samples; ++i) {
      float x = i * L.cellSize, z = j * L.cellSize;
      engine::Vec3 n = t->NormalAt(x, z);
      float h = t->sample(i, j);
      Color c = Mix(tint.low, tint.high, std::clamp(h / (st.height + 18), 0.0f, 1.0f));
      c = Mix(c, tint.steep, SmoothStep(0.80f, 0.55f, n.y));
      // Alpha: 1 untouched ground, down to 0 on the worn track of the routes (the straight, the
      // road to the pad and the drift circle), for the ground's material.
      float onStraight = (1 - SmoothStep(1.5f, 3.5f, std::abs(x - L.straightX))) *
                         SmoothStep(L.straightStartZ - 20, L.straightStartZ, z) *
                         (1 - SmoothStep(L.straightEndZ, L.straightEndZ + 20, z));
      float onRoad = (1 - SmoothStep(1.5f, 3.5f, std::abs(z - L.padZ))) * (x > L.straightX && x < L.padX ? 1.0f : 0.0f);
      float ring = std::abs(std::hypot(x - L.padX, z - L.padZ) - L.padRadius * 0.6f);
      float onPad = 1 - SmoothStep(2.5f, 5.0f, ring);
      c.a = 1 - std::max({onStraight, onRoad, onPad});
      t->colors[size_t(j) * L.samples + i] = c;
    }
  });
  return t;
}

void RegisterLoaders() {
  engine::Assets::RegisterLoader(typeid(TerrainData), "landscape:",
                                 [](const std::string& path, std::string& error) -> std::shared_ptr<engine::Asset> {
                                   if (path == "landscape:snow") return Make(Kind::Snow);
                                   if (path == "landscape:green") return Make(Kind::Green);
                                   if (path == "landscape:desert") return Make(Kind::Desert);
                                   error = path + ": no such landscape (snow, green, desert)";
                                   return nullptr;
                                 });
}

}  // namespace landscape
