// The quality levels the game offers (low 2, medium 3, high 6) as the effects see them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/asset.h"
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
  } wants[] = {{&low, 4, false, false}, {&medium, 4, true, false}, {&high, 2, true, true}};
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

// A broken settings file fails with its place and reason and leaves the levels as they were.
// What a player sees change between the three choices: Medium has the sun's shadow map and the
// post-processing, in their cheaper forms; High has the larger, softer map and FXAA.
TEST(Quality, ShadowsAndPostProcessingOfTheGamesLevels) {
  std::string err;
  ASSERT_TRUE(Quality::Load(err)) << err;
  const QualityLevel& low = Quality::levels()[2];
  const QualityLevel& medium = Quality::levels()[3];
  const QualityLevel& high = Quality::levels()[6];
  EXPECT_FALSE(low.shadows);
  EXPECT_FALSE(low.postProcess);
  for (const QualityLevel* q : {&medium, &high}) {
    EXPECT_TRUE(q->shadows) << q->name;
    EXPECT_TRUE(q->postProcess) << q->name;
    EXPECT_NE(q->edgeSmoothing, 0) << q->name;
  }
  EXPECT_LE(medium.shadowMapSize, high.shadowMapSize);
  EXPECT_LE(medium.shadowDistance, high.shadowDistance);
  EXPECT_EQ(medium.shadowTaps, 2);
  EXPECT_EQ(high.shadowTaps, 4);
  EXPECT_EQ(medium.edgeSmoothing, 1);
  EXPECT_EQ(high.edgeSmoothing, 2);
  EXPECT_TRUE(medium.bloom && high.bloom);
  EXPECT_FALSE(medium.bloomBlur);
}

TEST(Quality, BadFilesNameThePlaceAndKeepTheLevels) {
  struct Row {
    const char* json;
    const char* error;  // after "settings/quality.json: "
  } rows[] = {
      {R"({"levels": [{"renderScale": "0.75"}]})", "/levels/0/renderScale: expected a number"},
      {R"({"levels": [{"name": "A"}, {"shadows": 1}]})", "/levels/1/shadows: expected true or false"},
      {R"({"levels": [{"name": 7}]})", "/levels/0/name: expected a string"},
      {R"({"default": "high", "levels": [{}]})", "/default: expected a number"},
      {R"({"levels": [3]})", "/levels/0: expected a level object"},
      {R"({"levels": [{"drawDistance": 1e309}]})", "expected an object with a non-empty \"levels\" array"},
      {R"({"levels": [{"edgeSmoothing": "smooth"}]})",
       "/levels/0/edgeSmoothing: expected \"off\", \"derivative\" or \"fxaa\""},
      {R"({"levels": [{"edgeSmoothing": 2}]})",
       "/levels/0/edgeSmoothing: expected \"off\", \"derivative\" or \"fxaa\""},
      {R"({"levels": [{"shadowTaps": true}]})", "/levels/0/shadowTaps: expected a number"},
  };
  std::string oldRoot = Assets::Root();
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "quality_bad";
  std::filesystem::create_directories(dir / "settings");
  Assets::SetRoot(dir.string());
  Quality::SetLevel(4);
  size_t before = Quality::levels().size();
  for (const Row& r : rows) {
    std::ofstream(dir / "settings/quality.json") << r.json;
    std::string err;
    EXPECT_FALSE(Quality::Load(err)) << r.json;
    EXPECT_EQ(err, std::string("settings/quality.json: ") + r.error);
    EXPECT_EQ(Quality::levels().size(), before);
    EXPECT_EQ(Quality::level(), 4);
  }
  // Out-of-range numbers are held to their range, not refused.
  std::ofstream(dir / "settings/quality.json")
      << R"({"default": 1e300, "levels": [{"renderScale": -1e300, "particleBudget": 1e300}]})";
  std::string err;
  EXPECT_TRUE(Quality::Load(err)) << err;
  EXPECT_EQ(Quality::level(), 0);
  EXPECT_FLOAT_EQ(Quality::levels()[0].renderScale, 0.25f);
  EXPECT_EQ(Quality::levels()[0].particleBudget, 10000000);
  // Without "default" the usual level 3 is held inside a shorter list.
  std::ofstream(dir / "settings/quality.json") << R"({"levels": [{"name": "Only"}]})";
  EXPECT_TRUE(Quality::Load(err)) << err;
  EXPECT_EQ(Quality::level(), 0);
  EXPECT_EQ(Quality::current().name, "Only");
  // Shadow taps are 1, 2 or 4; the older "softShadows" flag means four or one.
  std::ofstream(dir / "settings/quality.json") << R"({"levels": [{"softShadows": false}, {"softShadows": true},
      {"shadowTaps": 2}, {"shadowTaps": 3}, {"shadowTaps": 0}, {"softShadows": false, "shadowTaps": 2}, {}]})";
  EXPECT_TRUE(Quality::Load(err)) << err;
  std::vector<int> taps;
  for (const QualityLevel& q : Quality::levels()) taps.push_back(q.shadowTaps);
  EXPECT_EQ(taps, (std::vector<int>{1, 4, 2, 4, 1, 2, 4}));
  Assets::SetRoot(oldRoot);
  ASSERT_TRUE(Quality::Load(err)) << err;
}

}  // namespace
