#include "game/gameplay/landscape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>
#include <vector>

namespace {

TEST(Landscape, SameKindSameGroundAndEachKindDiffers) {
  auto a = landscape::Make(landscape::Kind::Desert);
  auto b = landscape::Make(landscape::Kind::Desert);
  auto c = landscape::Make(landscape::Kind::Snow);
  EXPECT_EQ(a->heights, b->heights);
  EXPECT_NE(a->heights, c->heights);
  EXPECT_EQ(a->heights.size(), size_t(a->samplesX) * a->samplesZ);
  EXPECT_EQ(a->colors.size(), a->heights.size());
}

TEST(Landscape, StraightAndPadAreFlatForEveryKind) {
  const auto& L = landscape::DefaultLayout();
  for (auto kind : {landscape::Kind::Snow, landscape::Kind::Green, landscape::Kind::Desert}) {
    auto t = landscape::Make(kind);
    float h0 = t->HeightAt(L.straightX, L.straightStartZ);
    // Along the whole straight, across its width, the ground stays level.
    for (float z = L.straightStartZ; z <= L.straightEndZ; z += 7)
      for (float dx : {-L.straightHalfWidth, 0.0f, L.straightHalfWidth})
        ASSERT_NEAR(t->HeightAt(L.straightX + dx, z), h0, 0.05f) << int(kind) << " at z " << z;
    for (float dx : {-30.0f, 0.0f, 30.0f})
      for (float dz : {-30.0f, 0.0f, 30.0f}) ASSERT_NEAR(t->HeightAt(L.padX + dx, L.padZ + dz), h0, 0.05f);
    // The rest is not a plain: some relief exists.
    EXPECT_GT(t->maxHeight() - t->minHeight(), 10.0f);
  }
}

}  // namespace

namespace {

using landscape::Kind;

// Figures of a landscape's own relief, away from the flattened driving features and the rim.
struct Relief {
  std::vector<float> heights;  // same samples for every kind
  float flatShare = 0;         // share of samples under 2 degrees
  float medianSlope = 0;       // degrees
  float range = 0;             // metres
  // Along the desert's wind (from slightly south of west): share of ground climbing and falling
  // more than 5 degrees, and the 95th percentile of each slope.
  float windwardShare = 0, leeShare = 0, windward95 = 0, lee95 = 0;
};

Relief Measure(Kind kind) {
  const auto& L = landscape::DefaultLayout();
  auto t = landscape::Make(kind);
  Relief r;
  std::vector<float> slopes, up, down;
  const float wx = 0.94f, wz = 0.34f, step = 2;
  float lo = 1e9f, hi = -1e9f;
  for (float z = 60; z <= 708; z += 6)
    for (float x = 60; x <= 708; x += 6) {
      bool nearFeature = std::abs(x - L.straightX) < 45 || std::hypot(x - L.padX, z - L.padZ) < 95 ||
                         (x > L.straightX && x < L.padX && std::abs(z - L.padZ) < 45);
      if (nearFeature) continue;
      float h = t->HeightAt(x, z);
      r.heights.push_back(h);
      lo = std::min(lo, h), hi = std::max(hi, h);
      float slope = std::acos(std::min(1.0f, t->NormalAt(x, z).y)) * 57.2958f;
      slopes.push_back(slope);
      float along = std::atan((t->HeightAt(x + wx * step, z + wz * step) - h) / step) * 57.2958f;
      if (along > 5) up.push_back(along);
      if (along < -5) down.push_back(-along);
    }
  auto pct = [](std::vector<float> v, float p) {
    if (v.empty()) return 0.0f;
    std::sort(v.begin(), v.end());
    return v[size_t(p * float(v.size() - 1))];
  };
  const float n = float(slopes.size());
  r.flatShare = float(std::count_if(slopes.begin(), slopes.end(), [](float s) { return s < 2; })) / n;
  r.medianSlope = pct(slopes, 0.5f);
  r.range = hi - lo;
  r.windwardShare = float(up.size()) / n, r.leeShare = float(down.size()) / n;
  r.windward95 = pct(up, 0.95f), r.lee95 = pct(down, 0.95f);
  return r;
}

float Correlation(const std::vector<float>& a, const std::vector<float>& b) {
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= double(a.size()), mb /= double(b.size());
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - ma) * (b[i] - mb), aa += (a[i] - ma) * (a[i] - ma), bb += (b[i] - mb) * (b[i] - mb);
  }
  return float(ab / std::sqrt(aa * bb));
}

// Three places a player tells apart: no two share their hills, the desert's dunes climb gently and
// fall steeply downwind with flats between them, and the green hills roll without flats.
TEST(Landscape, EachKindHasItsOwnRelief) {
  const Relief snow = Measure(Kind::Snow), green = Measure(Kind::Green), desert = Measure(Kind::Desert);
  for (auto [a, b, what] : {std::tuple{&snow, &green, "snow/green"}, std::tuple{&snow, &desert, "snow/desert"},
                            std::tuple{&green, &desert, "green/desert"}}) {
    ASSERT_EQ(a->heights.size(), b->heights.size());
    EXPECT_LT(std::abs(Correlation(a->heights, b->heights)), 0.4f) << what << " share their hills";
  }
  for (auto [r, what] : {std::pair{&snow, "snow"}, std::pair{&green, "green"}, std::pair{&desert, "desert"}})
    std::printf(
        "[relief] %-6s flat %4.1f%%  median slope %4.1f  range %4.1f m  windward %4.1f%% (95th %4.1f)  "
        "lee %4.1f%% (95th %4.1f)\n",
        what, 100 * r->flatShare, r->medianSlope, r->range, 100 * r->windwardShare, r->windward95, 100 * r->leeShare,
        r->lee95);

  EXPECT_GT(desert.windwardShare, 1.5f * desert.leeShare) << "more of a dune climbs than falls";
  EXPECT_GT(desert.lee95, 1.4f * desert.windward95) << "the lee is the steep side";
  EXPECT_GT(desert.flatShare, 0.12f) << "flats between the dunes";
  EXPECT_LT(std::abs(green.windwardShare - green.leeShare), 0.1f) << "hills have no wind side";
  EXPECT_LT(green.flatShare, 0.5f * desert.flatShare) << "the hills roll on";
  EXPECT_GT(green.range, 25.0f);
  EXPECT_GT(green.medianSlope, 5.0f);
}

}  // namespace
