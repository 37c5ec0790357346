// The lamps follow the controls on the real vehicle: brake lights while braking, reversing lights
// once the car backs up, and neither while it simply drives on.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "game/gameplay_fixture.h"
#include "game/vehicle/vehicle_lights.h"
#include "vantor/car_controller.h"

using namespace engine;

namespace {

using LightsTest = GameplayFixture;

TEST_F(LightsTest, BrakeAndReverseLampsFollowTheControls) {
  StartLevel(1, 0);
  auto* lights = engine->FindObjectOfType<VehicleLights>();
  ASSERT_TRUE(lights);
  ASSERT_TRUE(lights->brakeLights.get() && lights->reverseLights.get());
  auto brakeLit = [&] { return lights->brakeLights->color.r > 1.0f; };
  auto reverseLit = [&] { return lights->reverseLights->color.g > 1.0f; };

  Input::InjectKey("W", true);
  Frames(120);
  EXPECT_FALSE(brakeLit()) << "driving on";
  EXPECT_FALSE(reverseLit());
  Input::InjectKey("W", false);
  Input::InjectKey("S", true);
  Frames(2);
  EXPECT_TRUE(brakeLit()) << "braking";
  EXPECT_FALSE(reverseLit());
  // Held on, the car stops and backs up: the pedal now drives it, so the brake lights go out.
  Frames(400);
  auto* car = engine->FindObjectOfType<vantor::VantorCarControllerV2>();
  ASSERT_TRUE(car);
  ASSERT_LT(car->currentGear, 0);
  EXPECT_TRUE(reverseLit()) << "reversing";
  EXPECT_FALSE(brakeLit());
}

}  // namespace
