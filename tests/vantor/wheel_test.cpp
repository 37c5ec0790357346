// The wheel script: grip by ground kind, slips, the skid-mark step and its hook, the visible wheel.
#include "vantor_fixture.h"

namespace vantor::test {
namespace {

TEST(GroundFriction, PicksTheMultiplierByTagThenNames) {
  GroundFriction f;
  struct Row {
    std::vector<std::string> words;
    float expected;
  } rows[] = {
      {{"Ground", "Snow Terrain"}, f.snow},  {{"Ground", "Landscapes", "Desert Sand"}, f.sand},
      {{"GRASS", "Asphalt strip"}, f.grass},  // the tag comes first, any case
      {{"Untagged", "Road"}, f.asphalt},     {{"Untagged", "Mud pit"}, f.mud},
      {{"Ground", "Terrain"}, f.other},      {{}, f.other},
  };
  for (const Row& r : rows) EXPECT_FLOAT_EQ(f.ForNames(r.words), r.expected) << (r.words.empty() ? "" : r.words[1]);
}

class Wheel : public VantorTest {
 protected:
  /// Drives to 50 km/h, then slides with full lock and the handbrake for `steps`.
  void Slide(VantorCarControllerV2& car, int steps) {
    Input::SetAxisOverride("Vertical", 1);
    for (int i = 0; i < 500 && car.speed < 50; ++i) Steps(1);
    Input::SetAxisOverride("Vertical", 0);
    Input::SetAxisOverride("Horizontal", 1);
    Input::InjectKey("Space", true);
    Steps(steps);
  }
};

TEST_F(Wheel, GripFollowsTheGroundUnderTheWheel) {
  Ground("Snow field", "Ground");
  auto* car = Suv();
  ASSERT_TRUE(car);
  Steps(20);
  for (VantorWheelCollider* w : Wheels(*car)) {
    EXPECT_FLOAT_EQ(w->groundGrip(), w->groundFriction.snow);
    EXPECT_NEAR(w->wheelCollider->sidewaysFriction.stiffness, w->groundFriction.snow, 1e-5f);
  }
  // The handbrake lowers the rear wheels' sideways grip on top of the ground's.
  Input::InjectKey("Space", true);
  Steps(2);
  auto w = Wheels(*car);
  EXPECT_NEAR(w[2]->wheelCollider->sidewaysFriction.stiffness, w[2]->groundFriction.snow * car->handbrakeGrip, 1e-5f);
  EXPECT_NEAR(w[0]->wheelCollider->sidewaysFriction.stiffness, w[0]->groundFriction.snow, 1e-5f);
  // A grippier tyre multiplies both curves on top of the ground.
  w[0]->tyreGrip = 1.2f;
  Steps(1);
  EXPECT_NEAR(w[0]->wheelCollider->sidewaysFriction.stiffness, w[0]->groundFriction.snow * 1.2f, 1e-5f);
  EXPECT_NEAR(w[0]->wheelCollider->forwardFriction.stiffness, w[0]->groundFriction.snow * 1.2f, 1e-5f);
}

TEST_F(Wheel, SkidStepRunsOnlyWithASkidmarkDrawerAndSeesThisStepsSlips) {
  int calls = 0, mismatches = 0, airborne = 0;
  auto record = [&](VantorWheelCollider& w, const WheelHit* hit) {
    ++calls;
    if (!hit) {
      ++airborne;
      return;
    }
    // The slips are already written for this step when the hook runs.
    if (w.wheelSlipAmountSideways != std::abs(hit->sidewaysSlip) ||
        w.wheelSlipAmountForward != std::abs(hit->forwardSlip))
      ++mismatches;
  };
  Ground();
  {
    auto* car = Suv();
    ASSERT_TRUE(car);
    car->object().AddComponent<GameSide>()->onSkidStep = record;
    for (VantorWheelCollider* w : Wheels(*car)) EXPECT_FALSE(w->skidmarks);
    Steps(30);
    EXPECT_EQ(calls, 0) << "no drawer in the scene: no skid step";
    engine.DestroyImmediate(&car->object());
  }
  auto* marks = engine.CreateObject("Skidmarks")->AddComponent<VantorSkidmarks>();
  auto* car = Suv(Vec3(0, 0.6f, 10));
  ASSERT_TRUE(car);
  car->object().AddComponent<GameSide>()->onSkidStep = record;
  // A second vehicle without a game side: its wheels report to nobody.
  auto* plain = Suv(Vec3(10, 0.6f, 10));
  ASSERT_TRUE(plain);
  Steps(30);
  for (VantorWheelCollider* w : Wheels(*car)) EXPECT_EQ(w->skidmarks.get(), marks);
  for (VantorWheelCollider* w : Wheels(*plain)) EXPECT_FALSE(w->hook());
  EXPECT_EQ(calls, 4 * 30);
  EXPECT_EQ(mismatches, 0);
  EXPECT_LE(airborne, 4) << "only before the wheels first touched";
  EXPECT_EQ(marks->segmentCount(), 0) << "standing still leaves no marks";
}

TEST_F(Wheel, SlidingLeavesMarksAndDrivingStraightDoesNot) {
  auto* marks = engine.CreateObject("Skidmarks")->AddComponent<VantorSkidmarks>();
  Ground();
  auto* car = Suv();
  ASSERT_TRUE(car);
  Input::SetAxisOverride("Vertical", 0.4f);
  Steps(150);
  EXPECT_EQ(marks->segmentCount(), 0);
  Slide(*car, 50);
  EXPECT_GT(marks->segmentCount(), 20);
}

TEST_F(Wheel, TheHookIsFoundOnTheVehicleAtFirstActivationAndCalledOncePerWheel) {
  Ground();
  auto* car = Suv();
  ASSERT_TRUE(car);
  auto* side = car->object().AddComponent<GameSide>();
  Steps(5);
  EXPECT_EQ(side->started, 4);
  for (VantorWheelCollider* w : Wheels(*car)) EXPECT_EQ(w->hook(), side);
  // Once the game's component is gone the wheels stop calling it.
  engine.DestroyImmediate(side);
  for (VantorWheelCollider* w : Wheels(*car)) EXPECT_FALSE(w->hook());
  Steps(2);
}

TEST_F(Wheel, VisibleWheelFollowsThePhysicsWheel) {
  Ground();
  auto* car = Suv();
  ASSERT_TRUE(car);
  Input::SetAxisOverride("Vertical", 1);
  Input::SetAxisOverride("Horizontal", 1);
  Steps(40);
  for (VantorWheelCollider* w : Wheels(*car)) {
    ASSERT_TRUE(w->wheelModel);
    Vec3 p;
    Quat q;
    w->wheelCollider->GetWorldPose(p, q);
    EXPECT_LT(glm::length(w->wheelModel->position() - p), 1e-4f);
    EXPECT_GT(std::abs(glm::dot(w->wheelModel->rotation(), q)), 0.9999f);
  }
  // The front wheels steer, the rear ones do not.
  auto w = Wheels(*car);
  EXPECT_GT(w[0]->wheelCollider->steerAngle, 5.0f);
  EXPECT_EQ(w[2]->wheelCollider->steerAngle, 0.0f);
}

}  // namespace
}  // namespace vantor::test
