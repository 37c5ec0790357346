// The touch controls the car controller wires by itself: pedals, left/right buttons, the on-screen
// steering wheel, handbrake and boost, against the keyboard and the tilt.
#include "vantor_fixture.h"

namespace vantor::test {
namespace {

// Builds the canvas and every touch control before the car, because the controller looks for
// `VantorMobileButtons` once, at its first activation. Controls created after that point would not
// be wired.
class Touch : public VantorTest {
 protected:
  void SetUp() override {
    Canvas::SetScreenSize(1280, 720);
    SceneObject* canvas = engine.CreateObject("Canvas");
    engine.AddComponent<Canvas>(*canvas);
    engine.AddComponent<UiRect>(*canvas);
    // Makes one holdable button under the canvas and returns its object, since
    // `VantorMobileButtons` refers to objects rather than to the `HoldButton` components on them.
    auto hold = [&](const char* name, Vec2 at) {
      SceneObject* o = engine.CreateObject(name, &canvas->transform());
      auto* r = engine.AddComponent<UiRect>(*o);
      r->anchoredPosition = at;
      engine.AddComponent<Image>(*o);
      engine.AddComponent<HoldButton>(*o);
      return o;
    };
    SceneObject* ui = engine.CreateObject("Controls");
    buttons = engine.AddComponent<VantorMobileButtons>(*ui);
    buttons->gasButton = hold("Gas", {500, -250});
    buttons->brakeButton = hold("Brake", {350, -250});
    buttons->leftButton = hold("Left", {-550, -250});
    buttons->rightButton = hold("Right", {-400, -250});
    buttons->handbrakeButton = hold("Handbrake", {500, -100});
    buttons->boostButton = hold("Boost", {350, -100});
    SceneObject* wheel = engine.CreateObject("SteeringWheel", &canvas->transform());
    wheelRect = engine.AddComponent<UiRect>(*wheel);
    wheelRect->anchoredPosition = {-450, -150};
    wheelRect->size = {200, 200};
    engine.AddComponent<Image>(*wheel);
    steering = engine.AddComponent<VantorSteeringWheel>(*wheel);
    buttons->steeringWheel = wheel;

    Ground();
    car = Suv();
    ASSERT_TRUE(car);
    Steps(2);  // the controller wires itself at its first activation
  }

  HoldButton* Hold(const Handle<SceneObject>& o) { return o->GetComponent<HoldButton>(); }
  /// Turns the wheel by dragging a pointer from 12 o'clock to 3 o'clock: a quarter turn right.
  void QuarterTurnRight(int pointer) {
    // The drag points lie about 80 units from the centre, well within the 200 by 200 rect, with y
    // pointing up. The turn is split into two drags of 45 degrees. The pointer is not lifted, so
    // the wheel stays held until `PointerUp` comes with the same id.
    Vec2 c = wheelRect->area().center();
    steering->PointerDown(pointer, c + Vec2(0, 80));
    steering->PointerDrag(pointer, c + Vec2(57, 57));
    steering->PointerDrag(pointer, c + Vec2(80, 0));
  }

  // These stay null until `SetUp` fills them; `steering` and `wheelRect` sit on the same object.
  VantorMobileButtons* buttons = nullptr;
  VantorSteeringWheel* steering = nullptr;
  UiRect* wheelRect = nullptr;
  VantorCarControllerV2* car = nullptr;
};

TEST_F(Touch, PedalsAndButtonsHeldAtOnce) {
  Hold(buttons->gasButton)->ScriptPress();
  Hold(buttons->rightButton)->ScriptPress();
  Hold(buttons->handbrakeButton)->ScriptPress();
  Steps(1);
  // The values are exact after a single step, so held buttons act at full strength at once. A ramp
  // at the default `steeringSpeed` of 4 per second would have reached only 0.08 in 0.02 s.
  EXPECT_EQ(car->gasInput, 1.0f);
  EXPECT_EQ(car->steerInput, 1.0f);
  EXPECT_EQ(car->handbrakeInput, 1.0f);
  EXPECT_EQ(car->brakeInput, 0.0f);
  // Releasing one set and pressing the opposite one before the same step shows that no input
  // lingers from the previous frame.
  Hold(buttons->gasButton)->ScriptRelease();
  Hold(buttons->rightButton)->ScriptRelease();
  Hold(buttons->handbrakeButton)->ScriptRelease();
  Hold(buttons->brakeButton)->ScriptPress();
  Hold(buttons->leftButton)->ScriptPress();
  Steps(1);
  EXPECT_EQ(car->gasInput, 0.0f);
  EXPECT_EQ(car->brakeInput, 1.0f);
  EXPECT_EQ(car->steerInput, -1.0f);
  EXPECT_EQ(car->handbrakeInput, 0.0f);
}

TEST_F(Touch, SteeringSourceFollowsTheFlagAndTiltWinsOverBoth) {
  // The right button and the wheel both stay held through all the rows, so only the two flags
  // decide which source counts.
  Hold(buttons->rightButton)->ScriptPress();
  QuarterTurnRight(7);
  EXPECT_NEAR(steering->angle(), 90.0f, 0.5f);

  struct Row {
    bool wheelControl, tilt;
    float expected;
  } rows[] = {
      {false, false, 1.0f},           // the right button
      {true, false, 90.0f / 200.0f},  // the wheel's quarter turn of its 200 degrees
      {true, true, -0.6f},            // tilt 0.3 g left x sensitivity 2
      {false, true, -0.6f},
  };
  // The tilt is set once for every row, so the first two rows also show that it is ignored while
  // its flag is off. With the flag on, -0.3 times 2 gives -0.6.
  Input::SetAcceleration(Vec3(-0.3f, 0, -1));
  for (const Row& r : rows) {
    car->steeringWheelControl = r.wheelControl;
    car->useAccelerometerForSteer = r.tilt;
    Steps(1);
    EXPECT_NEAR(car->steerInput, r.expected, 0.01f) << "wheel " << r.wheelControl << " tilt " << r.tilt;
  }
}

TEST_F(Touch, KeyboardSteersWhenNoTouchControlIsHeld) {
  car->steeringWheelControl = false;
  Input::InjectKey("D", true);
  Steps(3);
  // Only the sign is checked, because keyboard steering builds up over several steps instead of
  // jumping to 1.
  EXPECT_GT(car->steerInput, 0.0f);
  Input::InjectKey("D", false);
  // A held touch control is what counts while it is held.
  Input::InjectKey("A", true);
  // The A key is still down and pulls to the left, so a result of exactly 1 can come only from the
  // button.
  Hold(buttons->rightButton)->ScriptPress();
  Steps(1);
  EXPECT_EQ(car->steerInput, 1.0f);
  Input::InjectKey("A", false);
}

TEST_F(Touch, SteeringWheelSpringsBackWhenReleased) {
  car->steeringWheelControl = true;
  QuarterTurnRight(3);
  Steps(10);
  EXPECT_NEAR(steering->angle(), 90.0f, 0.5f) << "held, it stays where the pointer put it";
  // The pointer id must match the one that `QuarterTurnRight` pressed with.
  steering->PointerUp(3, wheelRect->area().center(), true);
  Steps(1);
  float after1 = steering->angle();
  // One step after release the angle lies strictly between 0 and 90, so the wheel turns back
  // gradually instead of snapping.
  EXPECT_LT(after1, 90.0f);
  EXPECT_GT(after1, 0.0f);
  Steps(60);
  // After 60 more steps, 1.2 s, the comparison is exact: the spring has to land on 0, not merely
  // approach it.
  EXPECT_EQ(steering->angle(), 0.0f);
  EXPECT_EQ(car->steerInput, 0.0f);
  // Turned past its stop, it holds at full lock.
  QuarterTurnRight(4);
  Vec2 c = wheelRect->area().center();
  // The drag goes on clockwise from 3 o'clock through 6 to 9 o'clock in steps of 45 degrees.
  // Together with the first quarter that makes 270 degrees, past the 200 degree stop, so the angle
  // must be clamped.
  for (Vec2 p : {Vec2(57, -57), Vec2(0, -80), Vec2(-57, -57), Vec2(-80, 0)}) steering->PointerDrag(4, c + p);
  EXPECT_FLOAT_EQ(steering->angle(), steering->maximumSteeringAngle);
}

TEST_F(Touch, BoostControlHeldIsBoostOn) {
  HoldButton* boost = Hold(buttons->boostButton);
  boost->ScriptPress();
  // Checked before any frame runs: the press itself sets the static flag, without waiting for an
  // update.
  EXPECT_TRUE(VantorMobileButtons::nos);
  Steps(1);
  // The gas button is untouched here; the boost alone forces full throttle.
  EXPECT_EQ(car->gasInput, 1.0f);
  boost->ScriptRelease();
  EXPECT_FALSE(VantorMobileButtons::nos);
}

TEST_F(Touch, ButtonsComponentOperationsAreRegistered) {
  const TypeInfo* info = Registry::Find("VantorMobileButtons");
  ASSERT_TRUE(info);
  for (const char* op : {"ns_true", "ns_false", "ChangeCamera"}) EXPECT_TRUE(info->operation(op)) << op;
  std::string error;
  // Calls the operation by its registered name, as a caller without the C++ type would. The flag
  // it sets is static and is cleared by the fixture's destructor, so it does not leak into the
  // next test.
  EXPECT_TRUE(engine.CallOperation(*buttons, "ns_true", std::nullopt, &error)) << error;
  EXPECT_TRUE(VantorMobileButtons::nos);
  // No camera manager in this scene: changing the camera does nothing.
  EXPECT_TRUE(engine.CallOperation(*buttons, "ChangeCamera", std::nullopt, &error)) << error;
}

}  // namespace
}  // namespace vantor::test
