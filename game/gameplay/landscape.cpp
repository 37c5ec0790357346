#include "game/gameplay/landscape.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/core/asset.h"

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
  float dunes;        // 0..1: ridged dune share
  Color low, high, steep;
};

Style StyleOf(Kind k) {
  switch (k) {
    case Kind::Snow: return {101, 26, 150, 0, {0.88f, 0.91f, 0.95f}, {0.97f, 0.98f, 1.0f}, {0.55f, 0.58f, 0.64f}};
    case Kind::Green: return {202, 30, 170, 0, {0.30f, 0.52f, 0.22f}, {0.45f, 0.62f, 0.28f}, {0.46f, 0.38f, 0.27f}};
    case Kind::Desert: return {303, 16, 120, 0.7f, {0.86f, 0.66f, 0.42f}, {0.95f, 0.78f, 0.52f}, {0.70f, 0.48f, 0.30f}};
  }
  return {};
}

float SmoothStep(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// Runs row(j) for every row on a few threads. Every sample is a function of its own position
// (and, for the colours, of heights already made), so the result is the same on any thread count;
// the menu waits for its landscape at start-up.
template <class Row>
void ForEachRow(int rows, const Row& row) {
  const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t)
    helpers.emplace_back([&, t] {
      for (int j = t; j < rows; j += threads) row(j);
    });
  for (int j = 0; j < rows; j += threads) row(j);
  for (auto& h : helpers) h.join();
}

}  // namespace

const Layout& DefaultLayout() {
  static const Layout l;
  return l;
}

std::shared_ptr<TerrainData> Make(Kind kind, const Layout& L) {
  Style st = StyleOf(kind);
  auto t = std::make_shared<TerrainData>();
  t->samplesX = t->samplesZ = L.samples;
  t->cellSize = L.cellSize;
  t->heights.resize(size_t(L.samples) * L.samples);
  t->colors.resize(t->heights.size());
  const float size = (L.samples - 1) * L.cellSize;
  const float flat = st.height * 0.35f;  // height of the straight, the pad and the spawn
  ForEachRow(L.samples, [&](int j) {
    for (int i = 0; i < L.samples; ++i) {
      float x = i * L.cellSize, z = j * L.cellSize;
      float n = Fbm(x / st.featureSize, z / st.featureSize, 5, st.seed);
      float h = n * st.height;
      if (st.dunes > 0) {
        // Dunes: ridges across the wind with a wandering crest line.
        float crest = std::abs(std::sin((x * 0.045f + z * 0.02f) + 3 * Noise(x / 90, z / 90, st.seed + 7)));
        h = h * (1 - st.dunes) + (1 - crest) * st.height * st.dunes;
      }
      // A rim towards the edge keeps the view closed and the car inside.
      float edge = std::min(std::min(x, size - x), std::min(z, size - z));
      h += (1 - SmoothStep(0, 40, edge)) * 18;
      // Flatten the features: the straight, the drift pad.
      float ds = std::abs(x - L.straightX);
      float alongStraight = SmoothStep(L.straightStartZ - 33, L.straightStartZ - 3, z) *
                            (1 - SmoothStep(L.straightEndZ + 3, L.straightEndZ + 33, z));
      // Level out to a few metres past the edge so the whole width is flat, then blend.
      float wStraight = (1 - SmoothStep(L.straightHalfWidth + 3, L.straightHalfWidth + 17, ds)) * alongStraight;
      float dp = std::hypot(x - L.padX, z - L.padZ);
      float wPad = 1 - SmoothStep(L.padRadius + 3, L.padRadius + 23, dp);
      // A road joins the pad to the straight.
      float road = (1 - SmoothStep(6, 16, std::abs(z - L.padZ))) * (x > L.straightX && x < L.padX ? 1.0f : 0.0f);
      float w = std::max({wStraight, wPad, road});
      h = h + (flat - h) * w;
      t->heights[size_t(j) * L.samples + i] = h;
    }
  });
  // Colours from height and slope, with the flat features a little darker (packed ground).
  ForEachRow(L.samples, [&](int j) {
    for (int i = 0; i < L.samples; ++i) {
      float x = i * L.cellSize, z = j * L.cellSize;
      engine::Vec3 n = t->NormalAt(x, z);
      float h = t->sample(i, j);
      float hn = std::clamp(h / (st.height + 18), 0.0f, 1.0f);
      Color c = Mix(st.low, st.high, hn);
      c = Mix(c, st.steep, SmoothStep(0.80f, 0.55f, n.y));
      float grain = (Lattice(i, j, st.seed + 99) - 0.5f) * 0.05f;
      c = {std::clamp(c.r + grain, 0.0f, 1.0f), std::clamp(c.g + grain, 0.0f, 1.0f),
           std::clamp(c.b + grain, 0.0f, 1.0f), 1};
      if (std::abs(h - flat) < 0.01f) c = Mix(c, st.steep, 0.25f);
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
