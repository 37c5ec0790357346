// The views of the real gameplay scene: the camera cycle with the orbit view, the chase camera
// coming back from a view inside the car, the free camera's shake and its clicks near the rim.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/cameras/camera_clipping.h"
#include "game/cameras/free_camera_switch.h"
#include "game/cameras/zoom_camera.h"
#include "game/effects/camera_shake.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay_fixture.h"
#include "vantor/cameras.h"
#include "vantor/mobile_buttons.h"

using namespace engine;
using View = vantor::VantorCamManager::View;

namespace {

struct ViewsTest : GameplayFixture {
  vantor::VantorCamManager* manager = nullptr;
  vantor::VantorCarCamera* chase = nullptr;
  CameraClippnig* clip = nullptr;
  SceneObject* car = nullptr;
  void Start() {
    StartLevel(1, int(GameManager::MissionType::Travel), 30);
    manager = engine->FindObjectOfType<vantor::VantorCamManager>();
    chase = engine->FindObjectOfType<vantor::VantorCarCamera>();
    clip = engine->FindObjectOfType<CameraClippnig>();
    car = GameManager::Instance()->playerObj.get();
    ASSERT_TRUE(manager && chase && clip && car);
  }
  void Cam() {
    auto* buttons = engine->FindObjectOfType<vantor::VantorMobileButtons>(true);
    ASSERT_TRUE(buttons);
    buttons->ChangeCamera();
  }
};

float Yaw(const Transform& t) { return std::atan2(t.forward().x, t.forward().z) * 57.29578f; }

TEST_F(ViewsTest, TheCamButtonAndCCycleEveryViewOrbitIncluded) {
  Start();
  std::vector<View> seen{manager->view()};
  for (int i = 0; i < 4; ++i) {
    if (i % 2) {
      Input::InjectKey("C", true);
      Frames(1);
      Input::InjectKey("C", false);
    } else {
      Cam();
    }
    Frames(1);
    seen.push_back(manager->view());
  }
  EXPECT_EQ(seen, (std::vector<View>{View::Chase, View::Orbit, View::Cockpit, View::Wheel, View::Chase}));

  // The orbit view circles the car at the chase distance, 0.2 degrees per physics step.
  Cam();
  ASSERT_EQ(manager->view(), View::Orbit);
  Frames(3);
  Transform& camT = chase->transform();
  float yaw0 = Yaw(camT);
  Frames(60);  // 50 physics steps
  float turned = std::remainder(Yaw(camT) - yaw0, 360.0f);
  EXPECT_NEAR(std::abs(turned), 10.0f, 1.0f);
  auto* orbit = engine->FindObjectOfType<vantor::VantorCameraOrbit>();
  ASSERT_TRUE(orbit);
  float d = glm::length(camT.position() - car->transform().position());
  EXPECT_NEAR(d, orbit->distance, 0.05f);
  EXPECT_GT(orbit->distance, 6.0f) << "the chase camera's distance when the view changed";
  EXPECT_GT(glm::dot(camT.forward(), glm::normalize(car->transform().position() - camT.position())), 0.99f)
      << "looking at the car";
}

// Back from the wheel view the camera starts beside the car's body: the car itself does not
// pull the chase camera in, terrain and props still do.
TEST_F(ViewsTest, TheChaseCameraIgnoresThePlayersOwnCar) {
  Start();
  Frames(120);
  float settled = chase->distance;
  while (manager->view() != View::Wheel) Cam();
  Frames(30);
  Cam();  // back to the chase view, from inside the car's wheel arch
  ASSERT_EQ(manager->view(), View::Chase);
  float lowest = chase->distance;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    lowest = std::min(lowest, chase->distance);
  }
  EXPECT_GT(lowest, settled - 0.6f) << "not drawn in to the car";
  EXPECT_FALSE(clip->infront);

  // Right at the car's body: clear. At a rock beside the straight: obstructed.
  clip->SetEnabled(false);
  chase->SetEnabled(false);
  clip->transform().SetPosition(car->transform().position() + Vec3(0, 1.2f, 0));
  EXPECT_FALSE(clip->Obstructed());
  SceneObject* rock = nullptr;
  for (SceneObject* o : engine->FindAllWithTag("Rock"))
    if (o->activeInHierarchy()) rock = o;
  ASSERT_TRUE(rock);
  clip->transform().SetPosition(rock->transform().position());
  EXPECT_TRUE(clip->Obstructed());
}

// Space shakes the free camera and the view ends exactly as it started; a shake without an
// envelope does nothing at all.
TEST_F(ViewsTest, AShakeEndsWhereItStartedAndAnEmptyEnvelopeDoesNotShake) {
  Start();
  auto* shake = engine->FindObjectOfType<Fulmina::CameraShake>(true);
  ASSERT_TRUE(shake);
  Input::InjectKey("F", true);
  Frames(1);
  Input::InjectKey("F", false);
  Frames(5);
  Transform& lens = shake->transform();
  Quat before = lens.localRotation();
  auto space = [&] {
    Input::InjectKey("Space", true);
    Frames(1);
    Input::InjectKey("Space", false);
  };
  space();
  float most = 0;
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    most = std::max(most, glm::angle(lens.localRotation() * glm::inverse(before)));
  }
  EXPECT_GT(most, 0.01f) << "it shakes";
  Frames(60);
  EXPECT_LT(glm::angle(lens.localRotation() * glm::inverse(before)), 1e-3f) << "and stands still again, untilted";
  EXPECT_EQ(shake->tMovement, Vec3(0));

  shake->cameraShakeProperties.envelope = Fulmina::Curve{};
  space();
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    EXPECT_LT(glm::angle(lens.localRotation() * glm::inverse(before)), 1e-3f) << "frame " << i;
  }
}

// Seen from the free camera's 70 m, a click near the rim passes the invisible walls and lands
// on the ground; the walls still hold a body in.
TEST_F(ViewsTest, ClicksPassTheBoundaryWallsThatStillHoldTheCarIn) {
  Start();
  // From 70 m south of the car at the spawn, over the raised rim and outside the south wall.
  Vec3 to = car->transform().position();
  Vec3 from = to + Vec3(0, 40, -57);
  Vec3 dir = glm::normalize(to - from);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(from, dir, hit));
  EXPECT_TRUE(hit.collider->object().name.rfind("Wall", 0) == 0) << "the default layers see the wall in mid-air";
  ASSERT_TRUE(Physics::Raycast(from, dir, hit, 1e30f, ZoomCamera::ClickMask()));
  EXPECT_TRUE(hit.collider->object().name == "Ground" || hit.collider->attachedRigidbody())
      << "the click ray reaches the ground or the car, not " << hit.collider->object().name;
  EXPECT_LT(glm::length(hit.point - to), 4.0f);

  RigidBody* body = car->GetComponent<RigidBody>();
  body->transform().SetPosition(Vec3(384, body->transform().position().y + 1, 25));
  body->SetVelocity(Vec3(0, 0, -25));
  Frames(120);
  EXPECT_GT(body->transform().position().z, 7.0f) << "kept on the map";
}

}  // namespace
