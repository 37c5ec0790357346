// Where the blob shadow falls for a sun: away from it, by the body's height, held in for a low
// sun; stretched towards where the sun throws it, yet always still under the car.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "game/gameplay/game_manager.h"
#include "game/vehicle/blob_shadow.h"
#include "../gameplay_fixture.h"

using namespace engine;

namespace {

TEST(BlobOffset, AwayFromTheSunAndHeldInForALowOne) {
  struct Row {
    Vec3 sun;
    float height, limit;
    Vec3 want;
  } rows[] = {
      {{0, -1, 0}, 1, 2, {0, 0, 0}},           // overhead: straight below
      {{1, -1, 0}, 1, 2, {1, 0, 0}},           // 45 degrees: as far as the body is tall
      {{0, -1, -2}, 1, 1.5f, {0, 0, -1.5f}},   // low sun: held to the limit
      {{1, 0, 0}, 1, 2, {0, 0, 0}},            // on the horizon: no division by zero
      {{0, 1, 1}, 1, 2, {0, 0, 0}},            // from below the ground: nothing
      {{0.6f, -0.8f, 0}, 2, 5, {1.5f, 0, 0}},  // an airborne car's patch moves further out
  };
  for (const Row& r : rows) {
    Vec3 got = gameplay::BlobOffset(r.sun, r.height, r.limit);
    EXPECT_NEAR(got.x, r.want.x, 1e-4f) << r.sun.x << " " << r.sun.y << " " << r.sun.z;
    EXPECT_EQ(got.y, 0.0f);
    EXPECT_NEAR(got.z, r.want.z, 1e-4f) << r.sun.x << " " << r.sun.y << " " << r.sun.z;
  }
}

// For every sun from the horizon to overhead, from every side, and the car on the ground or
// in the air: the patch's centre moves at most half the cap, it still covers the point under the
// car, and the rim on the sun's side stays where it was.
TEST(BlobOffset, ThePatchStaysUnderTheCarForEverySun) {
  const Vec3 right(1, 0, 0), forward(0, 0, 1);
  const Vec2 radii(1.1f, 2.5f);
  const BlobShadow defaults;
  int cases = 0;
  for (int elevation = 1; elevation <= 90; elevation += 4)
    for (int azimuth = 0; azimuth < 360; azimuth += 30)
      for (float height : {0.0f, 1.0f, 3.0f, 6.0f}) {
        float e = glm::radians(float(elevation)), a = glm::radians(float(azimuth));
        Vec3 sun(std::cos(e) * std::sin(a), -std::sin(e), std::cos(e) * std::cos(a));
        float cap = defaults.maxOffset + defaults.maxOffsetPerHeight * height;
        Vec3 offset = gameplay::BlobOffset(sun, defaults.bodyHeight + height, cap);
        ASSERT_LE(glm::length(offset), cap + 1e-4f) << elevation << " " << azimuth << " " << height;
        gameplay::BlobPlacement p = gameplay::PlaceBlob(offset, right, forward, radii);
        Vec2 r = radii * p.stretch;
        Vec2 c(p.shift.x, p.shift.z);
        EXPECT_LE(glm::length(c), cap * 0.5f + 1e-4f);
        EXPECT_LE((c.x / r.x) * (c.x / r.x) + (c.y / r.y) * (c.y / r.y), 1.0f) << "the car's own point";
        // The near rim, towards the sun, on both axes.
        float nearX = -std::copysign(radii.x, offset.x), nearZ = -std::copysign(radii.y, offset.z);
        EXPECT_NEAR(c.x - std::copysign(r.x, offset.x), nearX, 1e-3f);
        EXPECT_NEAR(c.y - std::copysign(r.y, offset.z), nearZ, 1e-3f);
        ++cases;
      }
  EXPECT_GT(cases, 1000);
}

// In the real scene at Low (no shadow map), with the sun five degrees over the horizon, the
// patch lies on the ground right under the car, not metres away where the sun would throw it.
struct BlobSceneTest : GameplayFixture {
  int savedQuality = 0;
  void SetUp() override {
    GameplayFixture::SetUp();
    savedQuality = Quality::level();
    Quality::SetLevel(2);
  }
  void TearDown() override {
    Quality::SetLevel(savedQuality);
    GameplayFixture::TearDown();
  }
};

TEST_F(BlobSceneTest, ALowSunKeepsThePatchUnderTheCar) {
  for (int env : {0, 2}) {
    StartLevel(env, 0, 90);
    SceneObject* sun = engine->FindWithTag("MainLight");
    ASSERT_NE(sun, nullptr);
    sun->transform().SetEulerAngles({5, -35, 0});
    Frames(2);
    SceneObject* car = GameManager::Instance()->playerObj.get();
    ASSERT_NE(car, nullptr);
    auto* blob = car->GetComponent<BlobShadow>();
    ASSERT_TRUE(blob && blob->shown()) << env;
    Transform& patch = blob->blob->transform();
    Vec3 d = patch.position() - car->transform().position();
    ASSERT_LT(std::abs(d.y), 1.2f) << env << ": on the ground under the car";
    float cap = blob->maxOffset + blob->maxOffsetPerHeight * std::abs(d.y);
    EXPECT_LT(glm::length(Vec2(d.x, d.z)), cap * 0.5f + 0.05f) << env;
    EXPECT_LE(patch.localScale().x, 1.5f) << env;
    EXPECT_LE(patch.localScale().z, 1.5f) << env;
  }
}

}  // namespace
