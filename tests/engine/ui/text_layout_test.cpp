#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/ui/ui.h"

using namespace engine;

namespace {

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
  EXPECT_NEAR(left.min.x, 100, 4);
  text->align = TextAlign::Right;
  UiArea right = Glyphs();
  EXPECT_NEAR(right.max.x, 500, 4);
  text->align = TextAlign::Center;
  UiArea mid = Glyphs();
  EXPECT_NEAR((mid.min.x + mid.max.x) * 0.5f, 300, 4);
  EXPECT_NEAR(mid.size().x, left.size().x, 1);  // same glyphs, moved
  text->verticalAlign = TextVAlign::Top;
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
  EXPECT_GT(two.size().y, base.size().y * 2);
  size_t n = 0;
  text->text = "Hi";
  text->outline = true;
  Glyphs(&n);
  EXPECT_EQ(n, 2u * 9);  // eight outline copies and the text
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
  Canvas::SetScreenSize(1280, 720);
  // Broken UTF-8 does not break layout.
  text->text = std::string("A\xFF\xC3") + "B";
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
  EXPECT_EQ(quads[0].max - quads[0].min, Vec2(8, 8));     // bottom-left corner
  EXPECT_EQ(quads[4].max - quads[4].min, Vec2(284, 84));  // middle
  EXPECT_FLOAT_EQ(quads[4].uvMin.x, 0.25f);
  r->size = {10, 10};  // smaller than two borders: corners shrink to fit, no middle
  quads.clear();
  UiSystem::BuildDrawList(quads);
  ASSERT_EQ(quads.size(), 4u);
  EXPECT_EQ(quads[0].max - quads[0].min, Vec2(5, 5));
  img->border = Vec4(0);
  quads.clear();
  UiSystem::BuildDrawList(quads);
  EXPECT_EQ(quads.size(), 1u);
}

}  // namespace
