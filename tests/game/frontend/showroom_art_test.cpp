/*
 * Tests pictures that are described by a short text: first the parsing of three bar values, then
 * the loading of textures by a prefixed name. The loaders are registered before the first picture
 * is asked for, and the fill of the bars is checked by reading pixels back.
 */
#include "game/frontend/showroom_art.h"

#include <gtest/gtest.h>

#include "engine/core/asset.h"
#include "engine/render/texture.h"

using namespace engine;

namespace {

TEST(SpecBars, ParsesThreeNumbersAndRejectsTheRest) {
  // Values are percentages that come out as fractions: "50,80,100" gives 0.5, 0.8 and 1. Values
  // outside 0 to 100 are rejected, not clamped.
  struct Case {
    const char* text;
    bool ok;
    float speed, power, grip;
  } cases[] = {
      {"50,80,100", true, 0.5f, 0.8f, 1}, {"0,0,0", true, 0, 0, 0},     {"50,80", false, 0, 0, 0},
      {"50,80,90,10", false, 0, 0, 0},    {"50,,90", false, 0, 0, 0},   {"50,101,90", false, 0, 0, 0},
      {"-1,5,5", false, 0, 0, 0},         {"fast,5,5", false, 0, 0, 0}, {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    showroom_art::SpecBars bars;
    std::string err;
    EXPECT_EQ(showroom_art::ParseSpecBars(c.text, bars, err), c.ok) << c.text;
    if (c.ok) {
      EXPECT_FLOAT_EQ(bars.speed, c.speed) << c.text;
      EXPECT_FLOAT_EQ(bars.power, c.power) << c.text;
      EXPECT_FLOAT_EQ(bars.grip, c.grip) << c.text;
    } else {
      EXPECT_NE(err.find("specbars"), std::string::npos) << c.text;
    }
  }
}

// Lit segments of the bar at row `y`: pixels that are opaque.
int LitSegments(const Texture2D& t, int y) {
  int lit = 0;
  bool inLit = false;
  // Counts the steps from clear to opaque, so a run of neighbouring opaque pixels is one segment
  // however wide it is.
  for (int x = 0; x < t.width(); ++x) {
    bool on = t.GetPixel(x, y).a > 0.9f;
    if (on && !inLit) ++lit;
    inLit = on;
  }
  return lit;
}

TEST(SpecBars, PicturesShowTheBarsFilledToTheirValues) {
  showroom_art::RegisterLoaders();
  auto t = Assets::Load<Texture2D>("specbars:30,70,100");
  ASSERT_TRUE(t);
  // Bars from the top: speed, power, grip; each 28 pixels high with 14 between.
  int h = t->height();
  // Row 0 is at the bottom, so the top bar is found by going down 42 rows (28 + 14) from the
  // height. A value of 30 lights 3 segments and 100 lights 10.
  EXPECT_EQ(LitSegments(*t, h - 1 * 42 + 6 + 14), 3);
  EXPECT_EQ(LitSegments(*t, h - 2 * 42 + 6 + 14), 7);
  EXPECT_EQ(LitSegments(*t, h - 3 * 42 + 6 + 14), 10);
  EXPECT_FALSE(Assets::Load<Texture2D>("specbars:1,2")) << "a bad description loads nothing";
  for (const char* name : {"landscapeart:snow", "landscapeart:green", "landscapeart:desert", "icon:lock"})
    EXPECT_TRUE(Assets::Load<Texture2D>(name)) << name;
  EXPECT_FALSE(Assets::Load<Texture2D>("landscapeart:moon"));
}

}  // namespace
