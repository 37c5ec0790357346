// The HUD's Wheel / Buttons choice on the real gameplay scene: the chosen touch control is shown
// and steers, the other is hidden, and the choice is kept for the next level.
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/physics/wheel_collider.h"
#include "engine/prefs/pref_store.h"
#include "game/frontend/player_settings.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/touch_visibility.h"
#include "game/gameplay_fixture.h"
#include "vantor/car_controller.h"
#include "vantor/mobile_buttons.h"

using namespace engine;

namespace {

struct SteeringChoice : GameplayFixture {
  SceneObject* Find(const char* path) {
    SceneObject* o = engine->FindByPath(path);
    EXPECT_TRUE(o) << path;
    return o;
  }
  vantor::VantorCarControllerV2* Car() {
    return GameManager::Instance()->playerObj->GetComponent<vantor::VantorCarControllerV2>();
  }
  void Click(const char* path) {
    Button* b = Find(path)->GetComponent<Button>();
    ASSERT_TRUE(b);
    ASSERT_EQ(b->RefusalReason(), "") << path;
    b->ScriptClick();
    Frames(1);
  }
  bool Shown(const char* path) { return Find(path)->activeInHierarchy(); }
};

TEST_F(SteeringChoice, WheelShowsAndSteersButtonsComeBackAndTheChoiceIsKept) {
  // A desktop hides the touch controls until a touch; this player always wants them.
  Prefs::SetInt(std::string(touchui::kPrefKey), int(touchui::Mode::Always));
  StartLevel(1, int(GameManager::MissionType::Travel), 20);
  const char* wheel = "Canvas/Touch Controls/Steering Wheel";
  const char* left = "Canvas/Touch Controls/Left";
  const char* right = "Canvas/Touch Controls/Right";
  EXPECT_FALSE(Shown(wheel)) << "buttons by default";
  EXPECT_TRUE(Shown(left));

  Click("Canvas/Steering Wheel On");
  EXPECT_TRUE(Car()->steeringWheelControl);
  EXPECT_TRUE(Shown(wheel));
  EXPECT_FALSE(Shown(left));
  EXPECT_FALSE(Shown(right));
  // A quarter turn clockwise, as a finger drags it: the car steers right.
  auto* sw = Find(wheel)->GetComponent<vantor::VantorSteeringWheel>();
  Vec2 c = Find(wheel)->GetComponent<UiRect>()->area().center();
  sw->PointerDown(0, c + Vec2(0, 80));
  sw->PointerDrag(0, c + Vec2(57, 57));
  sw->PointerDrag(0, c + Vec2(80, 0));
  Frames(2);
  EXPECT_GT(Car()->steerInput, 0.3f) << "the wheel steers";
  sw->PointerUp(0, c + Vec2(80, 0), true);

  // The choice outlives the level.
  StartLevel(1, int(GameManager::MissionType::Travel), 5);
  EXPECT_EQ(Prefs::GetInt("SteeringWheel"), 1);
  EXPECT_TRUE(Car()->steeringWheelControl);
  EXPECT_TRUE(Shown(wheel));
  EXPECT_FALSE(Shown(left));

  Click("Canvas/Steering Wheel Off");
  EXPECT_FALSE(Car()->steeringWheelControl);
  EXPECT_FALSE(Shown(wheel));
  EXPECT_TRUE(Shown(left));
  EXPECT_TRUE(Shown(right));
  Find(left)->GetComponent<HoldButton>()->ScriptPress();
  Frames(2);
  EXPECT_FLOAT_EQ(Car()->steerInput, -1.0f) << "the < button steers again";
  Find(left)->GetComponent<HoldButton>()->ScriptRelease();
  EXPECT_EQ(Prefs::GetInt("SteeringWheel"), 0);
}

}  // namespace

namespace {

// The settings' steering sensitivity reaches the car at the start of a level and sets how fast the
// wheels answer a held key: at 50 % they lag well behind the key's input, at 150 % they keep up
// with it (the key's own ramp is then what limits them).
TEST_F(SteeringChoice, SensitivityFromTheSettingsSetsHowFastTheWheelsTurn) {
  struct Row {
    int stored;  // "SteeringSensitivity" in the store
    float expected;
  };
  // The last row: a stored value beyond the slider reads as its end.
  const Row rows[] = {{50, 0.5f}, {150, 1.5f}, {400, 1.5f}};
  float turned[3] = {};
  for (int i = 0; i < 3; ++i) {
    Prefs::SetInt(std::string(playersettings::kSteering), rows[i].stored);
    StartLevel(1, int(GameManager::MissionType::Travel), 5);
    EXPECT_FLOAT_EQ(Car()->steerSensitivity, rows[i].expected) << rows[i].stored;
    Input::InjectKey("Right", true);
    Frames(6);
    Input::InjectKey("Right", false);
    float most = 0;
    for (auto* w : GameManager::Instance()->playerObj->GetComponentsInChildren<WheelCollider>())
      most = std::max(most, std::abs(w->steerAngle));
    turned[i] = most;
    Frames(30);
  }
  ASSERT_GT(turned[0], 0.0f) << "the key steers";
  EXPECT_GT(turned[1] / turned[0], 1.3f);
}

}  // namespace
