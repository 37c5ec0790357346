#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/renderer.h"
#include "game/frontend/vantor_car_change.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay_fixture.h"
#include "game/vehicle/suv_state_pattern.h"
#include "vantor/cameras.h"
#include "vantor/car_controller.h"

using namespace engine;

namespace {

struct LineupTest : GameplayFixture {
  void TearDown() override {
    VantorCarChange::selectedCar = 0;
    GameplayFixture::TearDown();
  }
  SceneObject* Spawn(int vehicle, int env) {
    VantorCarChange::selectedCar = vehicle;
    StartLevel(env, int(GameManager::MissionType::Speed), 60);
    return GameManager::Instance() ? GameManager::Instance()->playerObj.get() : nullptr;
  }
};

TEST_F(LineupTest, FourDifferentVehiclesEachAFullTemplate) {
  std::set<float> masses, grips, torques;
  std::set<std::string> colours;
  for (int v = 0; v < 4; ++v) {
    SceneObject* car = Spawn(v, 1);
    ASSERT_TRUE(car) << v;
    EXPECT_EQ(GameManager::Instance()->Players.size(), 4u);
    EXPECT_TRUE(car->CompareTag("Player"));
    EXPECT_TRUE(car->GetComponent<SUVStatePattern>());
    EXPECT_TRUE(car->GetComponent<vantor::VantorCarCameraConfig>());
    auto* ctl = car->GetComponent<vantor::VantorCarControllerV2>();
    ASSERT_TRUE(ctl);
    masses.insert(car->GetComponent<RigidBody>()->mass());
    torques.insert(ctl->EngineTorqueAt(4200));
    grips.insert(car->GetComponentInChildren<WheelCollider>()->sidewaysFriction.stiffness);
    // The paint is in the generated model's colours (its first piece is the painted hull).
    Transform* model = car->transform().Find("Model");
    ASSERT_TRUE(model);
    auto* look = model->object().GetComponent<MeshRenderer>();
    ASSERT_TRUE(look && look->mesh && !look->mesh->colors.empty()) << v;
    Color c = look->mesh->colors.front();
    char hex[32];
    std::snprintf(hex, sizeof hex, "%.2f %.2f %.2f", c.r, c.g, c.b);
    colours.insert(hex);
  }
  EXPECT_EQ(masses.size(), 4u);
  EXPECT_EQ(torques.size(), 4u);
  EXPECT_EQ(grips.size(), 4u);
  EXPECT_EQ(colours.size(), 4u);
}

// Flat out from the spawn along the straight: every vehicle holds more than 100 km/h for 10 s on
// every landscape. The run ends before the map's boundary wall: time spent ploughing into the wall
// at speed is no speed held (the slowest starter, Thunder on snow, reaches 100 km/h after 17.6 s
// and the end of the straight 10.9 s later).
TEST_F(LineupTest, EveryVehicleHoldsAHundredOnTheStraight) {
  constexpr float kStraightEnd = 740;  // z: the north wall's inner face is at 760
  for (int env = 0; env < 3; ++env) {
    for (int v = 0; v < 4; ++v) {
      SceneObject* car = Spawn(v, env);
      ASSERT_TRUE(car);
      auto* suv = car->GetComponent<SUVStatePattern>();
      Input::InjectKey("W", true);
      float best = 0, reachedAt = -1;
      for (int i = 0; i < 60 * 30 && car->transform().position().z < kStraightEnd; ++i) {
        Frames(1);
        best = std::max(best, suv->speedTime);
        if (reachedAt < 0 && suv->speed() > 100) reachedAt = i / 60.0f;
      }
      Input::InjectKey("W", false);
      Vec3 p = car->transform().position();
      std::printf("landscape %d vehicle %d: 100 km/h after %.1f s, %.1f s above it, at x %.1f z %.1f\n", env, v,
                  reachedAt, best, p.x, p.z);
      EXPECT_GT(best, 10.0f) << "landscape " << env << " vehicle " << v;
    }
  }
}

}  // namespace
