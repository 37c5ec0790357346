#include "game/gameplay/landscape.h"

#include <gtest/gtest.h>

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
