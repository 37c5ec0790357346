// The sky is drawn only above the elevation below which every view ray meets the ground. The
// bound itself on a small height field, then the real renderer: no pixel that shows past the
// ground may miss its sky, whatever the camera does.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/mesh.h"
#include "engine/core/transform.h"
#include "engine/display/display.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "render/sky_bound.h"
#include "support/screenshot_picture.h"

using namespace engine;

namespace {

// 128 m square, 2 m cells: rolling hills between 0 and 8 m and one pit 6 m deep near a corner.
std::shared_ptr<TerrainData> Hills() {
  auto t = std::make_shared<TerrainData>();
  t->samplesX = t->samplesZ = 65;
  t->cellSize = 2;
  t->heights.resize(65 * 65);
  for (int j = 0; j < 65; ++j)
    for (int i = 0; i < 65; ++i) t->heights[size_t(j) * 65 + i] = 4 + 4 * std::sin(i * 0.21f) * std::cos(j * 0.17f);
  t->heights[size_t(10) * 65 + 12] = -6;
  return t;
}

// The exact bound for an eye over the middle: h above the lowest point, `rim` metres to the edge.
float Expected(float h, float rim, float far) {
  return -(std::max(h / far, h / std::sqrt(h * h + rim * rim)) + 0.005f);
}

TEST(SkyFloor, FollowsTheEyeTheRimAndTheClipPlanes) {
  auto t = Hills();
  const float low = t->minHeight();
  ASSERT_FLOAT_EQ(low, -6);
  const Mat4 at(1);
  const Mat4 moved = glm::translate(Mat4(1), Vec3(-300, 40, 500)) * glm::rotate(Mat4(1), 0.7f, Vec3(0, 1, 0)) *
                     glm::scale(Mat4(1), Vec3(2, 1.5f, 2));
  const Mat4 tilted = glm::rotate(Mat4(1), 0.05f, Vec3(1, 0, 0));
  struct Case {
    const char* name;
    Mat4 model;
    Vec3 eye;
    float nearReach, far, expected;  // expected -1: the sky may show anywhere
  };
  const float top = t->maxHeight();
  const Case cases[] = {
      {"over the middle", at, {64, top + 20, 64}, 0.3f, 500, Expected(top + 26, 64, 500)},
      {"the far plane nearer than the rim", at, {64, top + 20, 64}, 0.3f, 40, Expected(top + 26, 64, 40)},
      {"near one rim", at, {64, top + 2, 125}, 0.3f, 500, Expected(top + 8, 3, 500)},
      {"off the rim", at, {-1, top + 2, 64}, 0.3f, 500, -1},
      {"below the ground it stands on", at, {0.5f, t->sample(0, 0) - 0.5f, 0.5f}, 0.1f, 500, -1},
      {"ground inside the near plane's reach", at, {0.5f, t->sample(0, 0) + 0.2f, 0.5f}, 0.3f, 500, -1},
      {"so high that even straight down may miss", at, {64, 5000, 64}, 0.3f, 10000, -1},
      {"not a number", at, {NAN, 10, 64}, 0.3f, 500, -1},
      {"a tilted ground", tilted, {64, top + 20, 64}, 0.3f, 500, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float f = SkyFloor(*t, low, c.model, c.eye, c.nearReach, c.far);
    if (c.expected == -1) EXPECT_EQ(f, -1);
    else EXPECT_NEAR(f, c.expected, 1e-5f);
  }
  // Moved, turned and scaled: the same eye relative to the ground, the metres scaled with it.
  Vec3 eye = Vec3(moved * Vec4(64, top + 20, 64, 1));
  float lowY = 40 + 1.5f * low;
  EXPECT_NEAR(SkyFloor(*t, lowY, moved, eye, 0.3f, 2000), Expected(eye.y - lowY, 128, 2000), 1e-5f);
}

// Every pixel that shows no ground with a plain clear colour gets sky with the sky clear: the
// sky clear leaves the colour of the frame before, so a pixel the sky missed would keep it.
class SkyOverGround : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    savedQuality_ = Quality::level();
    DisplayOptions o;
    o.mode = DisplayMode::Offscreen;
    o.width = 320, o.height = 180;
    ASSERT_TRUE(AddDisplaySystems(engine, o, err)) << err;
    ASSERT_TRUE(Quality::Load(err)) << err;
    // Full resolution, no post-processing: each pixel of the picture is one of the scene.
    int straight = -1;
    for (size_t i = 0; i < Quality::levels().size(); ++i)
      if (Quality::levels()[i].renderScale == 1 && !Quality::levels()[i].postProcess) straight = int(i);
    ASSERT_GE(straight, 0);
    Quality::SetLevel(straight);
    RenderSettings::Reset();
    RenderSettings::fog = false;
    RenderSettings::ambientLight = {0.1f, 0.6f, 0.1f, 1};
    SceneObject* g = engine.CreateObject("Ground");
    auto* r = g->AddComponent<TerrainRenderer>();
    r->terrain = Hills();
    // Small chunks and near levels of detail: seams between coarse and fine chunks in view.
    r->chunkCells = 8;
    r->lodDistance = 12;
    cam = engine.CreateObject("Eye")->AddComponent<Camera>();
    cam->clearColor = {1, 0, 1, 1};
  }
  void TearDown() override {
    RenderSettings::Reset();
    Quality::SetLevel(savedQuality_);
  }
  static bool Magenta(Color c) { return c.r > 0.8f && c.b > 0.8f && c.g < 0.2f; }

  Engine engine;
  Camera* cam = nullptr;
  int savedQuality_ = 3;
};

TEST_F(SkyOverGround, NoPixelPastTheGroundMissesItsSky) {
  struct View {
    const char* name;
    Vec3 eye, euler;  // degrees: pitch (down positive), yaw, roll
    bool bounded;     // the sky is drawn only above some elevation
    bool skyShows;
    float overGround = 0;  // when set, the eye's height above the ground under it
  };
  const View views[] = {
      {"level, low over the middle", {64, 11, 64}, {2, 30, 0}, true, true},
      {"looking up", {64, 11, 64}, {-60, 0, 0}, true, true},
      {"looking down", {64, 11, 64}, {50, 0, 0}, true, false},
      {"rolled on its side", {64, 12, 64}, {10, 200, 70}, true, true},
      {"upside down", {64, 12, 64}, {-5, 90, 180}, true, true},
      {"high above, the whole ground in view", {64, 150, 64}, {45, 0, 0}, true, true},
      {"at the rim looking out and down", {64, 12, 126}, {25, 0, 0}, true, true},
      {"off the rim looking back", {64, 30, 140}, {20, 180, 0}, false, true},
      {"brushing the ground", {64, 0, 64}, {5, 0, 0}, false, true, 0.25f},
  };
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    Vec3 eye = v.eye;
    if (v.overGround > 0) eye.y = Hills()->HeightAt(eye.x, eye.z) + v.overGround;
    cam->transform().SetPosition(eye);
    cam->transform().SetEulerAngles(v.euler);
    cam->clearFlags = ClearFlags::SolidColor;
    Picture bare = ShootPicture(engine, "sky_bound_bare.png");
    cam->clearFlags = ClearFlags::Sky;
    Picture sky = ShootPicture(engine, "sky_bound_sky.png");
    EXPECT_EQ(engine.system<RenderSystem>()->stats().skyFloor > -1, v.bounded);
    ASSERT_EQ(bare.w, sky.w);
    int open = 0, missed = 0, groundChanged = 0;
    for (int y = 0; y < bare.h; ++y)
      for (int x = 0; x < bare.w; ++x) {
        if (Magenta(bare.At(x, y))) {
          ++open;
          missed += Magenta(sky.At(x, y));
        } else {
          Color a = bare.At(x, y), b = sky.At(x, y);
          groundChanged += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 0.01f;
        }
      }
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(groundChanged, 0);
    if (v.skyShows) EXPECT_GT(open, bare.w * bare.h / 50);
    else EXPECT_EQ(open, 0);
  }
}

}  // namespace

// Below and at the horizon the sky is its horizon colour: the fog's, or a landscape's own haze
// by its share. Seen from beyond the rim, looking away, the lower half of the view is all of it.
TEST_F(SkyOverGround, TheHorizonTakesALandscapesHazeByItsShare) {
  RenderSettings::fog = true;
  RenderSettings::fogColor = {1.0f, 0.73f, 0.49f, 1};
  cam->clearFlags = ClearFlags::Sky;
  cam->transform().SetPosition({64, 20, 200});
  cam->transform().SetEulerAngles({0, 0, 0});
  const Color haze{0.9f, 0.83f, 0.7f, 1};
  struct Case {
    float share;
    Color expected;
  };
  const Case cases[] = {{0, RenderSettings::fogColor}, {1, haze}, {0.5f, {0.95f, 0.78f, 0.595f, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    RenderSettings::skyHorizon = {haze.r, haze.g, haze.b, c.share};
    Picture p = ShootPicture(engine, "sky_horizon.png");
    for (int x : {10, p.w / 2, p.w - 10}) {
      Color got = p.At(x, p.h - 5);
      EXPECT_NEAR(got.r, c.expected.r, 0.02f);
      EXPECT_NEAR(got.g, c.expected.g, 0.02f);
      EXPECT_NEAR(got.b, c.expected.b, 0.02f);
    }
  }
}
