// The car controller: the speed rule, the disabled controller, the angular drag, the engine sound,
// and the boost (impulse, forced throttle, boost visual, the body it pushes, read not latched).
#include <cmath>

#include "vantor_fixture.h"

namespace vantor::test {
namespace {

using Controller = VantorTest;

TEST_F(Controller, SpeedIsTheVelocityAtTheStepTimesThreePointSix) {
  Ground();
  auto* car = Suv();
  ASSERT_TRUE(car);
  Steps(20);
  Input::SetAxisOverride("Vertical", 1);
  for (int i = 0; i < 150; ++i) {
    float before = glm::length(car->body()->velocity());
    Steps(1);
    // Each frame runs one physics step, which reads the velocity the step starts from.
    ASSERT_FLOAT_EQ(car->speed, before * 3.6f) << "step " << i;
  }
  EXPECT_GT(car->speed, 30.0f);
}

TEST_F(Controller, DisabledItNeitherDrivesNorUpdatesSpeedNorWritesAngularDrag) {
  Ground();
  auto* car = Suv();
  ASSERT_TRUE(car);
  Input::SetAxisOverride("Vertical", 1);
  Steps(100);
  ASSERT_GT(car->speed, 20.0f);

  // Enabled, the angular drag is written back in every step.
  car->body()->SetAngularDrag(0);
  Steps(1);
  EXPECT_FLOAT_EQ(car->body()->angularDrag(), car->angularDrag);

  car->SetEnabled(false);
  float frozen = car->speed;
  float forward = ForwardSpeed(*car);
  car->body()->SetAngularDrag(0);
  VantorMobileButtons::nos = true;
  Steps(50);
  EXPECT_EQ(car->speed, frozen);
  EXPECT_LT(ForwardSpeed(*car), forward);  // coasting, not driven or boosted
  EXPECT_EQ(car->body()->angularDrag(), 0.0f);
  for (VantorWheelCollider* w : Wheels(*car)) EXPECT_EQ(w->wheelCollider->motorTorque, 0.0f);

  car->SetEnabled(true);
  Steps(1);
  EXPECT_NE(car->speed, frozen);
  EXPECT_FLOAT_EQ(car->body()->angularDrag(), car->angularDrag);
}

TEST_F(Controller, BrakePedalReversesFromStandstillAndGasStopsTheReverse) {
  Ground();
  auto* car = Suv();
  ASSERT_TRUE(car);
  Steps(20);
  Input::SetAxisOverride("Vertical", -1);
  Steps(int(15 / kStep));
  EXPECT_EQ(car->currentGear, -1);
  EXPECT_LT(ForwardSpeed(*car), -5.0f);
  EXPECT_LE(car->speed, car->maxReverseSpeed + 1);
  Input::SetAxisOverride("Vertical", 1);
  Steps(1);
  EXPECT_EQ(car->currentGear, -1) << "still rolling back: the gas pedal brakes first";
  Steps(int(4 / kStep));
  EXPECT_GE(car->currentGear, 1);
  EXPECT_GT(ForwardSpeed(*car), 1.0f);
}

TEST_F(Controller, WithoutControlThePlayerInputsReadAsReleased) {
  Ground();
  auto* car = Suv();
  ASSERT_TRUE(car);
  Input::SetAxisOverride("Vertical", 1);
  Steps(2);
  EXPECT_EQ(car->gasInput, 1.0f);
  car->canControl = false;
  Steps(1);
  EXPECT_EQ(car->gasInput, 0.0f);
}

TEST_F(Controller, ValuesFromOutsideAreBroughtIntoRange) {
  Ground();
  auto* car = Suv();
  ASSERT_TRUE(car);
  Steps(5);
  struct Row {
    float gas, steer;
    int gear, expectedGear;  // -1: reverse; else any forward gear
  } rows[] = {{NAN, INFINITY, 9, 1}, {2, -7, 0, 1}, {-1, NAN, -4, -1}};
  for (const Row& r : rows) {
    car->canControl = false;  // keep the values until the step reads them
    car->gasInput = r.gas, car->steerInput = r.steer, car->currentGear = r.gear;
    Steps(1);
    if (r.expectedGear < 0) EXPECT_EQ(car->currentGear, -1) << r.gear;
    else EXPECT_TRUE(car->currentGear >= 1 && car->currentGear <= 5) << r.gear << " -> " << car->currentGear;
    EXPECT_TRUE(std::isfinite(car->speed));
    Vec3 p = car->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    for (VantorWheelCollider* w : Wheels(*car)) EXPECT_TRUE(std::isfinite(w->wheelCollider->steerAngle));
  }
}

TEST_F(Controller, BoostKeyHoldsTheBoost) {
  auto* car = Suv(Vec3(0, 100, 0));
  ASSERT_TRUE(car);
  Input::InjectKey("LeftShift", true);
  Steps(1);
  EXPECT_TRUE(VantorMobileButtons::nos);
  Input::InjectKey("LeftShift", false);
  Steps(1);
  EXPECT_FALSE(VantorMobileButtons::nos);
}

TEST_F(Controller, EngineSoundFollowsTheRpm) {
  Ground();
  auto* car = Suv();
  ASSERT_TRUE(car);
  AudioSource* sound = car->engineSoundSource.get();
  ASSERT_TRUE(sound);
  ASSERT_TRUE(sound->clip) << "the synthesized engine loop";
  EXPECT_TRUE(sound->loop);
  Steps(30);
  float idle = sound->pitch;
  EXPECT_NEAR(idle, car->minEngineSoundPitch, 0.05f);
  Input::SetAxisOverride("Vertical", 1);
  Steps(100);
  EXPECT_GT(car->engineRPM, 3000.0f);
  EXPECT_GT(sound->pitch, idle + 0.3f);
}

// ---- boost ----

/// A car high in the air: no ground, so only gravity and the boost act on it.
class Boost : public VantorTest {
 protected:
  void SetUp() override {
    car = Suv(Vec3(0, 500, 0), 30);
    ASSERT_TRUE(car);
    car->dragCoefficient = 0;
    buttons = engine.CreateObject("Buttons")->AddComponent<VantorMobileButtons>();
    Steps(1);
  }
  /// Forward speed gained over one frame (one physics step).
  float Gain() {
    float before = ForwardSpeed(*car);
    Steps(1);
    return ForwardSpeed(*car) - before;
  }
  VantorCarControllerV2* car = nullptr;
  VantorMobileButtons* buttons = nullptr;
};

TEST_F(Boost, EachStepAddsTheImpulseAlongTheCarsForwardAxis) {
  float expected = VantorCarControllerV2::kBoostImpulse / car->body()->mass();
  ASSERT_NEAR(expected, 500.0f / 1500.0f, 1e-6f);
  float plain = Gain();
  buttons->ns_true();
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(Gain() - plain, expected, 1e-4f) << "step " << i;
  // Along the car's own forward axis: no sideways or vertical part beyond gravity.
  Vec3 v = car->body()->velocity();
  Vec3 horizontal(v.x, 0, v.z);
  EXPECT_NEAR(glm::dot(glm::normalize(horizontal), car->transform().forward()), 1.0f, 1e-4f);
  buttons->ns_false();
  EXPECT_NEAR(Gain(), plain, 1e-5f);
}

TEST_F(Boost, ReadInEveryStepNotLatched) {
  float plain = Gain();
  // Pressed and released before the controller reads it: no trace.
  buttons->ns_true();
  buttons->ns_false();
  EXPECT_NEAR(Gain(), plain, 1e-5f);
  // Pressing twice is pressing once.
  buttons->ns_true();
  buttons->ns_true();
  EXPECT_NEAR(Gain() - plain, 500.0f / car->body()->mass(), 1e-4f);
}

TEST_F(Boost, NothingWhileTheControllerIsDisabled) {
  float plain = Gain();
  car->SetEnabled(false);
  buttons->ns_true();
  EXPECT_NEAR(Gain(), plain, 1e-5f);
  car->SetEnabled(true);
  EXPECT_NEAR(Gain() - plain, 500.0f / car->body()->mass(), 1e-4f);
}

TEST_F(Boost, ForcesThrottleAndShowsTheSecondChildEvenWithoutControl) {
  SceneObject* visual = car->object().child(1);
  ASSERT_TRUE(visual);
  EXPECT_EQ(visual->name, "Boost");
  EXPECT_FALSE(visual->activeSelf());
  car->canControl = false;
  buttons->ns_true();
  Steps(1);
  EXPECT_EQ(car->gasInput, 1.0f);
  EXPECT_TRUE(visual->activeSelf());
  buttons->ns_false();
  Steps(1);
  EXPECT_EQ(car->gasInput, 0.0f);
  EXPECT_FALSE(visual->activeSelf());
}

TEST_F(Boost, PushesTheBodyOfTheBoostTargetFoundWhileControlWasHeld) {
  SceneObject* other = engine.CreateObject("Other");
  other->transform().SetPosition(Vec3(50, 500, 0));
  engine.AddComponent<BoxCollider>(*other);
  RigidBody* otherBody = engine.AddComponent<RigidBody>(*other);
  otherBody->SetMass(250);
  otherBody->SetUseGravity(false);
  auto* side = car->object().AddComponent<GameSide>();
  side->boostBody = [otherBody] { return otherBody; };
  Steps(1);
  EXPECT_EQ(car->r.get(), otherBody);

  // Control lost: the target is no longer asked, the last body stays.
  car->canControl = false;
  side->boostBody = [] { return static_cast<RigidBody*>(nullptr); };
  buttons->ns_true();
  Steps(1);
  EXPECT_EQ(car->r.get(), otherBody);
  EXPECT_NEAR(glm::length(otherBody->velocity()), 500.0f / 250.0f, 1e-4f);
  // The car itself got nothing forward.
  EXPECT_NEAR(ForwardSpeed(*car), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace vantor::test
