// The quality levels the game offers (low 2, medium 3, high 6) as the effects see them.
#include <gtest/gtest.h>

#include "engine/render/render_settings.h"

using namespace engine;

namespace {

TEST(Quality, EffectsFlagsOfTheGamesLevels) {
  std::string err;
  ASSERT_TRUE(Quality::Load(err)) << err;
  ASSERT_EQ(Quality::levels().size(), 7u);
  const QualityLevel& low = Quality::levels()[2];
  const QualityLevel& medium = Quality::levels()[3];
  const QualityLevel& high = Quality::levels()[6];
  struct Want {
    const QualityLevel* level;
    int downsample;
    bool distortion, shadows;
  } wants[] = {{&low, 4, false, false}, {&medium, 4, true, false}, {&high, 1, true, true}};
  for (const Want& w : wants) {
    EXPECT_EQ(w.level->effectsDownsample, w.downsample) << w.level->name;
    EXPECT_EQ(w.level->distortion, w.distortion) << w.level->name;
    EXPECT_EQ(w.level->volumeShadows, w.shadows) << w.level->name;
  }
  // Every step up buys at least as many march steps and never a coarser effects pass.
  for (size_t i = 1; i < Quality::levels().size(); ++i) {
    EXPECT_GE(Quality::levels()[i].volumeSteps, Quality::levels()[i - 1].volumeSteps) << i;
    EXPECT_LE(Quality::levels()[i].effectsDownsample, Quality::levels()[i - 1].effectsDownsample) << i;
    EXPECT_GE(Quality::levels()[i].effectsDownsample, 1);
  }
  EXPECT_LT(low.volumeSteps, medium.volumeSteps);
  EXPECT_LT(medium.volumeSteps, high.volumeSteps);
}

}  // namespace
