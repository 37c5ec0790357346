/*
 * Starts a level for each scenario and checks how the chase camera's distance shrinks when
 * something is near it and eases out again when the view is clear. The table and formula tests
 * switch the component off and call Step themselves, so exact numbers can be compared. The spawn
 * and collider tests leave it running inside whole engine frames. Step works in two stages: it
 * picks a target in newDistance, then moves cam->distance part of the way there.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/cameras/camera_clipping.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay_fixture.h"
#include "vantor/cameras.h"

using namespace engine;

namespace {

constexpr float kDt = 1 / 60.0f;

struct ClipTest : GameplayFixture {
  CameraClippnig* clip = nullptr;
  vantor::VantorCarCamera* cam = nullptr;
  // A failed ASSERT here returns from Start alone, not from the calling test. Calling Start again
  // loads the level anew and refreshes both pointers, so anything taken from the previous level
  // must not be kept.
  void Start(int frames = 1) {
    StartLevel(1, int(GameManager::MissionType::Travel), frames);
    clip = engine->FindObjectOfType<CameraClippnig>();
    ASSERT_TRUE(clip);
    cam = clip->cam.get();
    ASSERT_TRUE(cam) << "found on its own object when created";
  }
  // Drives the check by hand: the component's own per-frame run is switched off.
  void Manual() { clip->SetEnabled(false); }
};

TEST_F(ClipTest, TheSpawnSetsTheDefaultDistanceFromTheVehicle) {
  Start();
  auto* config = GameManager::Instance()->playerObj->GetComponent<vantor::VantorCarCameraConfig>();
  ASSERT_TRUE(config);
  EXPECT_FLOAT_EQ(clip->defaultDistance, config->distance);
  EXPECT_FALSE(clip->infront);
}

TEST_F(ClipTest, DrawInAndEaseOut) {
  struct Case {
    const char* name;
    float distance, newDistance, defaultDistance;
    bool obstructed;
    int frames;
    // The 2.3 row has no exact target: each step takes off 0.5 * 9 / 60 = 0.075, so four steps
    // land on about 2.0 and float rounding decides whether a fifth follows.
    float wantMin, wantMax, wantNew;  // wantNew < 0: not checked
  } cases[] = {
      {"2.0 obstructed stays", 2.0f, 0, 8, true, 120, 2.0f, 2.0f, 2.0f},
      {"2.3 obstructed settles at or just below 2", 2.3f, 0, 8, true, 600, 1.5f, 2.0f, -1},
      {"7.8 clear climbs to 8.3 and stays", 7.8f, 7.8f, 8, false, 1, 7.8f, 8.3f, 8.3f},
      {"clear for long eases out to 8.3", 7.8f, 7.8f, 8, false, 900, 8.29f, 8.3f, 8.3f},
  };
  for (const Case& c : cases) {
    Start();
    Manual();
    cam->distance = c.distance;
    clip->newDistance = c.newDistance;
    clip->defaultDistance = c.defaultDistance;
    for (int i = 0; i < c.frames; ++i) clip->Step(c.obstructed, kDt);
    EXPECT_GE(cam->distance, c.wantMin) << c.name;
    EXPECT_LE(cam->distance, c.wantMax) << c.name;
    if (c.wantNew >= 0) {
      EXPECT_FLOAT_EQ(clip->newDistance, c.wantNew) << c.name;
    }
    EXPECT_EQ(clip->infront, c.obstructed) << c.name;
  }
}

TEST_F(ClipTest, OneObstructedFrameFollowsTheFormula) {
  Start();
  Manual();
  cam->distance = 6;
  clip->Step(true, kDt);
  EXPECT_FLOAT_EQ(clip->newDistance, 5.5f);
  // The camera covers 9 * kDt = 0.15 of the gap per step, so 6 becomes 5.925.
  EXPECT_NEAR(cam->distance, 6 + (5.5f - 6) * 9 * kDt, 1e-5f);
  // A clear step builds on newDistance, not on the camera's distance: 5.5 + 0.5 gives 6.0, which
  // is where the camera already stands.
  cam->distance = 6;
  clip->newDistance = 5.5f;
  clip->defaultDistance = 6.5f;
  clip->Step(false, kDt);
  EXPECT_FLOAT_EQ(clip->newDistance, 6.0f);
  EXPECT_FLOAT_EQ(cam->distance, 6.0f);
  clip->Step(false, 1.0f);  // a long frame: the factor is capped at 1
  EXPECT_FLOAT_EQ(clip->newDistance, 6.5f);
  EXPECT_FLOAT_EQ(cam->distance, 6.5f);
}

TEST_F(ClipTest, AfterASpawnTheCameraFirstDrawsInThenEasesOutPastTheDefault) {
  // No frames are run yet, so the test itself sees the spawn and the first check.
  Start(0);
  engine->RunFrame();  // start-up: the spawn, and the first check with newDistance 0
  float d0 = clip->defaultDistance;
  ASSERT_GT(d0, 2);
  float first = cam->distance;
  EXPECT_LT(first, d0) << "drawn in a little towards newDistance, which began at 0";
  EXPECT_GT(first, d0 - 1);
  float lowest = first;
  for (int i = 0; i < 600; ++i) {
    engine->RunFrame();
    lowest = std::min(lowest, cam->distance);
  }
  EXPECT_FALSE(clip->infront) << "the spawn view is clear";
  // The target grows by 0.5 until it is no longer below the default, so it can overshoot by up to
  // 0.5, as 7.8 does to 8.3 with a default of 8.
  EXPECT_GE(clip->newDistance, d0);
  EXPECT_LE(clip->newDistance, d0 + 0.5f);
  EXPECT_NEAR(cam->distance, clip->newDistance, 0.01f) << "eased out to the target";
  EXPECT_GT(lowest, 2) << "never pulled in hard on a clear view";
}

TEST_F(ClipTest, AnyColliderNearTheCameraCounts) {
  for (bool trigger : {false, true}) {
    Start(60);
    // Taken after 60 frames, so the start-up draw-in does not count as a reaction to the post.
    float before = cam->distance;
    SceneObject* post = engine->CreateObject("Post");
    post->transform().SetPosition(clip->transform().position() + Vec3(0.6f, 0, 0));
    post->AddComponent<BoxCollider>()->SetIsTrigger(trigger);
    // The camera follows the car, so the post is placed again every frame.
    for (int i = 0; i < 20; ++i) {
      post->transform().SetPosition(clip->transform().position() + Vec3(0.6f, 0, 0));
      engine->RunFrame();
    }
    EXPECT_TRUE(clip->infront) << (trigger ? "trigger" : "solid");
    // At kDt per frame, 20 obstructed frames take off about 20 * 0.075 = 1.5, which leaves a
    // margin over 1.
    EXPECT_LT(cam->distance, before - 1) << (trigger ? "trigger" : "solid");
  }
}

}  // namespace
