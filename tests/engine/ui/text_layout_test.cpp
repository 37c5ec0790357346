/*
 * Checks the geometry that UI text and images turn into, by building the draw list directly and
 * measuring its quads, without a display or a running frame. The text tests change one label and
 * compare bounding boxes, the nine-slice test counts and measures the pieces of a bordered image,
 * and the last test recomputes an outline glyph texel by texel from the font atlas. The screen
 * size is static state of Canvas, so a test that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/ui/ui.h"
#include "ui/font.h"

using namespace engine;

namespace {

// A label whose anchors and pivot are zero, so its rectangle starts exactly at (100, 100) and ends
// at (500, 200). At 1280x720 the canvas scale is 1, which lets the tests compare quads with these
// numbers directly.
struct TextFixture : ::testing::Test {
  void SetUp() override {
    Canvas::SetScreenSize(1280, 720);
    root = engine.CreateObject("Canvas");
    root->AddComponent<Canvas>();
    SceneObject* o = engine.CreateObject("Label", &root->transform());
    rect = o->AddComponent<UiRect>();
    rect->anchorMin = rect->anchorMax = Vec2(0);
    rect->pivot = Vec2(0);
    rect->anchoredPosition = {100, 100};
    rect->size = {400, 100};
    text = o->AddComponent<Text>();
    text->text = "Hello";
    text->fontSize = 40;
  }
  // Bounding box of the glyph quads.
  UiArea Glyphs(size_t* count = nullptr) {
    std::vector<UiQuad> quads;
    UiSystem::BuildDrawList(quads);
    // The box starts inside out so that the first quad sets both corners. With no quads it stays
    // that way, and then just the count means anything.
    UiArea a{Vec2(1e9f), Vec2(-1e9f)};
    for (const auto& q : quads) a.min = glm::min(a.min, q.min), a.max = glm::max(a.max, q.max);
    if (count) *count = quads.size();
    return a;
  }
  Engine engine;
  SceneObject* root = nullptr;
  UiRect* rect = nullptr;
  Text* text = nullptr;
};

TEST_F(TextFixture, AlignmentPlacesGlyphsInsideTheRectangle) {
  size_t n = 0;
  text->align = TextAlign::Left;
  UiArea left = Glyphs(&n);
  ASSERT_EQ(n, 5u) << "one quad per visible glyph";
  // The tolerance leaves room for the blank margin a font puts beside a letter; the edges aimed at
  // are 100 on the left, 500 on the right and 300 for the middle.
  EXPECT_NEAR(left.min.x, 100, 4);
  text->align = TextAlign::Right;
  UiArea right = Glyphs();
  EXPECT_NEAR(right.max.x, 500, 4);
  text->align = TextAlign::Center;
  UiArea mid = Glyphs();
  EXPECT_NEAR((mid.min.x + mid.max.x) * 0.5f, 300, 4);
  EXPECT_NEAR(mid.size().x, left.size().x, 1);  // same glyphs, moved
  text->verticalAlign = TextVAlign::Top;
  // Y grows upwards, so the top of the rectangle is 200 and the bottom 100. The glyphs must lie
  // close to the chosen edge without crossing it.
  EXPECT_GT(Glyphs().max.y, 190);
  EXPECT_LE(Glyphs().max.y, 200);
  text->verticalAlign = TextVAlign::Bottom;
  EXPECT_LT(Glyphs().min.y, 115);
  EXPECT_GE(Glyphs().min.y, 100);
}

TEST_F(TextFixture, SizeLinesEffectsAndScaling) {
  UiArea base = Glyphs();
  text->fontSize = 80;
  EXPECT_NEAR(Glyphs().size().y, base.size().y * 2, 3);
  text->fontSize = 40;
  text->text = "Hello\nHello";
  UiArea two = Glyphs();
  // More than double, because the gap between the lines comes on top of two glyph heights.
  EXPECT_GT(two.size().y, base.size().y * 2);
  size_t n = 0;
  text->text = "Hi";
  UiArea plain = Glyphs();
  text->outline = true;
  text->effectDistance = 3;
  UiArea outlined = Glyphs(&n);
  EXPECT_EQ(n, 2u * 2);  // one outline quad under each glyph
  // The outline widens the box by effectDistance on the outside; at scale 1 that is 3 pixels.
  EXPECT_NEAR(outlined.min.x, plain.min.x - 3, 0.01f);
  EXPECT_NEAR(outlined.max.y, plain.max.y + 3, 0.01f);
  text->outline = false;
  text->shadow = true;
  Glyphs(&n);
  EXPECT_EQ(n, 2u * 2);
  text->text = "";
  Glyphs(&n);
  EXPECT_EQ(n, 0u);
  // A screen twice the reference size draws the same text twice as big.
  text->text = "Hello";
  text->shadow = false;
  Canvas::SetScreenSize(2560, 1440);
  EXPECT_NEAR(Glyphs().size().x, base.size().x * 2, 4);
  // Later tests would otherwise inherit the doubled screen.
  Canvas::SetScreenSize(1280, 720);
  // Broken UTF-8 does not break layout.
  text->text = std::string("A\xFF\xC3") + "B";
  // 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte sequence that B cannot finish. The lower
  // bound leaves open whether the bad bytes draw something themselves.
  Glyphs(&n);
  EXPECT_GE(n, 2u);
}

}  // namespace

namespace {

TEST(NineSlice, CornersKeepTheirSizeWhileTheMiddleStretches) {
  Engine engine;
  Canvas::SetScreenSize(1280, 720);
  SceneObject* root = engine.CreateObject("Canvas");
  root->AddComponent<Canvas>();
  SceneObject* o = engine.CreateObject("Panel", &root->transform());
  auto* r = o->AddComponent<UiRect>();
  r->anchorMin = r->anchorMax = r->pivot = Vec2(0);
  r->size = {300, 100};
  auto* img = o->AddComponent<Image>();
  img->texture = std::make_shared<Texture2D>(32, 32);
  img->border = {8, 8, 8, 8};
  std::vector<UiQuad> quads;
  UiSystem::BuildDrawList(quads);
  ASSERT_EQ(quads.size(), 9u);
  // The quads form a 3 x 3 grid with index 4 at its centre. The middle gets what the borders
  // leave, 300 - 16 by 100 - 16, and its texture starts at 8 / 32 = 0.25.
  EXPECT_EQ(quads[0].max - quads[0].min, Vec2(8, 8));     // bottom-left corner
  EXPECT_EQ(quads[4].max - quads[4].min, Vec2(284, 84));  // middle
  EXPECT_FLOAT_EQ(quads[4].uvMin.x, 0.25f);
  r->size = {10, 10};  // smaller than two borders: corners shrink to fit, no middle
  quads.clear();
  UiSystem::BuildDrawList(quads);
  // Two borders of 8 do not fit into 10, so each is cut to 5. The edges and the middle then have
  // no extent and yield no quads, which leaves the four corners.
  ASSERT_EQ(quads.size(), 4u);
  EXPECT_EQ(quads[0].max - quads[0].min, Vec2(5, 5));
  img->border = Vec4(0);
  quads.clear();
  UiSystem::BuildDrawList(quads);
  EXPECT_EQ(quads.size(), 1u);
}

}  // namespace

// An outline glyph holds, at each texel, what the eight copies of the glyph shifted by the
// outline, blended one over another, covered: the picture of the eight quads it replaces.
TEST(FontAtlasOutline, IsTheGlyphSpreadInEightDirections) {
  FontAtlas* font = FontAtlas::Get(true);
  if (!font) GTEST_SKIP() << "no font here";
  constexpr int kD = 3;
  TextLayout fill = font->Layout("R", 40), outline = font->Layout("R", 40, kD);
  ASSERT_EQ(fill.glyphs.size(), 1u);
  ASSERT_EQ(outline.glyphs.size(), 1u);
  const PlacedGlyph &f = fill.glyphs[0], &o = outline.glyphs[0];
  EXPECT_EQ(o.min, f.min - Vec2(kD));
  EXPECT_EQ(o.max, f.max + Vec2(kD));
  const Texture2D& atlas = *font->texture();
  // Reads a glyph's coverage, 0 to 255, by texel within its box. Outside the box it is 0, so
  // shifted copies may be read past the edge without picking up a neighbour in the atlas. Rounding
  // turns the texture coordinates back into whole texels.
  auto texel = [&](const PlacedGlyph& g, int x, int y) -> int {
    const int w = int(g.max.x - g.min.x), h = int(g.max.y - g.min.y);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    const int ax = int(std::lround(g.uvMin.x * atlas.width())) + x,
              ay = int(std::lround(g.uvMin.y * atlas.height())) + y;
    return atlas.pixels[size_t(ay) * size_t(atlas.width()) + size_t(ax)];
  };
  const int w = int(o.max.x - o.min.x), h = int(o.max.y - o.min.y);
  int covered = 0, grew = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The share of background still showing after the eight copies, each letting through 1 -
      // coverage. Two copies of 128 leave 0.498 * 0.498 = 0.248, so 192 is wanted. The outline's
      // box starts kD texels before the glyph's, hence the subtraction of kD.
      double clear = 1;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (dx || dy) clear *= 1 - texel(f, x - kD + dx * kD, y - kD + dy * kD) / 255.0;
      const int want = int(std::lround((1 - clear) * 255));
      ASSERT_NEAR(texel(o, x, y), want, 1) << "at " << x << ", " << y;
      covered += want > 0;
      // Counts texels where the outline has ink and the glyph none, so an outline that merely
      // repeats the glyph cannot pass.
      grew += want > 0 && texel(f, x - kD, y - kD) == 0;
    }
  EXPECT_GT(covered, 100);
  EXPECT_GT(grew, 50) << "the outline reaches past the glyph";
}
