// The house ads drawn for real (GL, offscreen): above every canvas of the game, and gone once closed.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/display/display.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "platform_fixture.h"
#include "support/screenshot_picture.h"

using namespace engine;

namespace {
struct Pixels : Picture {
  // y from the top, in fractions of the image.
  Color At(float fx, float fy) const { return Picture::At(int(fx * w), int(fy * h)); }
};
bool Near(Color a, Color b, float tol = 0.08f) {
  return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}

struct OverlayRender : PlatformFixture {
  void SetUp() override {
    PlatformFixture::SetUp();
    RegisterRenderTypes();
    DisplayOptions o;
    o.mode = DisplayMode::Offscreen;
    o.width = 640, o.height = 360;
    std::string err;
    ASSERT_TRUE(AddDisplaySystems(*engine, o, err)) << err;
    // A game canvas with its own high sort order, filled with pure red.
    SceneObject* cam = engine->CreateObject("Camera");
    cam->AddComponent<Camera>();
    SceneObject* game = engine->CreateObject("Game Canvas");
    game->AddComponent<Canvas>()->sortOrder = 100;
    SceneObject* fill = engine->CreateObject("Fill", &game->transform());
    auto* r = fill->AddComponent<UiRect>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->size = {0, 0};
    fill->AddComponent<Image>()->color = {1, 0, 0, 1};
    platform::AdMediation::Instance().Initialize();
    Seconds(2);
  }
  Pixels Shot(const std::string& name) { return {ShootPicture(*engine, name)}; }
};
}  // namespace

TEST_F(OverlayRender, InterstitialCoversTheGameUntilClosed) {
  const Color red{1, 0, 0, 1};
  Pixels before = Shot("overlay_before.png");
  ASSERT_EQ(before.w, 640);
  EXPECT_TRUE(Near(before.At(0.5f, 0.5f), red));

  auto& ads = platform::AdMediation::Instance();
  ads.InterstitialList()[0]->ShowInterstitial(nullptr);
  Frames(1);
  Pixels shown = Shot("overlay_interstitial.png");
  // The card in the middle and the darkened edge both hide the red game canvas.
  EXPECT_FALSE(Near(shown.At(0.5f, 0.5f), red));
  EXPECT_LT(shown.At(0.02f, 0.5f).r, 0.2f);
  // The close button in the top right corner is lighter than the dark backdrop around it.
  EXPECT_GT(shown.At(0.93f, 0.07f).r, shown.At(0.7f, 0.07f).r + 0.15f);

  ASSERT_TRUE(Click("Interstitial/Close"));
  Frames(1);
  Pixels after = Shot("overlay_after.png");
  EXPECT_TRUE(Near(after.At(0.5f, 0.5f), red));
}

TEST_F(OverlayRender, RewardedBarFillsWithPlayback) {
  auto& ads = platform::AdMediation::Instance();
  ads.RewardedList()[0]->ShowRewardedVideo(nullptr);
  Seconds(ads.settings().rewardedSeconds / 2);
  Pixels half = Shot("overlay_rewarded_half.png");
  // The bar spans 720 of the 1280 reference units around the centre, at 10 units below it.
  const float y = 0.5f + 10.0f / 720.0f;
  const float left = 0.5f - 0.25f * 720.0f / 1280.0f, right = 0.5f + 0.25f * 720.0f / 1280.0f;
  Color filled = half.At(left, y), empty = half.At(right, y);
  EXPECT_GT(filled.r, 0.8f) << "the orange part on the left";
  EXPECT_LT(empty.r, 0.4f) << "the grey part on the right";
}
