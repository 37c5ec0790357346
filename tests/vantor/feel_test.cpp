// How the test vehicle drives on flat ground, with the real physics world and the template:
// acceleration, top speed, braking, slip in a handbrake turn and straight ahead, roll-over and
// coming to rest after a drop. The figures are printed so a run shows them.
#include <cmath>
#include <cstdio>

#include "vantor_fixture.h"

namespace vantor::test {
namespace {

class Feel : public VantorTest {
 protected:
  void SetUp() override {
    Ground();
    car = Suv();
    ASSERT_TRUE(car);
    Steps(50);  // settle on the springs
  }
  /// Full throttle until `kmh`; false when it takes longer than `maxSeconds`.
  bool DriveTo(float kmh, float maxSeconds, float* seconds = nullptr) {
    Input::SetAxisOverride("Vertical", 1);
    int steps = 0;
    while (car->speed < kmh) {
      if (++steps * kStep > maxSeconds) return false;
      Steps(1);
    }
    if (seconds) *seconds = steps * kStep;
    return true;
  }
  float UpY() const { return car->transform().up().y; }

  VantorCarControllerV2* car = nullptr;
};

TEST_F(Feel, AccelerationAndTopSpeed) {
  float to100 = 0;
  ASSERT_TRUE(DriveTo(100, 20, &to100)) << "100 km/h not reached in 20 s";
  std::printf("[feel] 0-100 km/h: %.2f s\n", to100);
  EXPECT_GE(to100, 5.0f);
  EXPECT_LE(to100, 9.0f);

  float top = 0;
  for (int i = 0; i < int(25 / kStep); ++i) {
    Steps(1);
    top = std::max(top, car->speed);
  }
  std::printf("[feel] top speed: %.1f km/h\n", top);
  EXPECT_GE(top, 130.0f);
  EXPECT_LE(top, 170.0f);
  EXPECT_GT(UpY(), 0.99f);
}

TEST_F(Feel, FullBrakeFrom100StopsWithin50m) {
  ASSERT_TRUE(DriveTo(100, 20));
  Vec3 start = car->transform().position();
  Input::SetAxisOverride("Vertical", -1);
  int steps = 0;
  // Stopped once it stands; held longer, the brake pedal would start reversing.
  while (ForwardSpeed(*car) > 0.5f && steps < 1000) {
    Steps(1);
    ++steps;
  }
  float distance = glm::length(car->transform().position() - start);
  std::printf("[feel] 100-0 km/h: %.1f m in %.2f s\n", distance, steps * kStep);
  EXPECT_LT(steps, 1000);
  EXPECT_LE(distance, 50.0f);
  EXPECT_GT(distance, 20.0f);  // a car, not a wall
}

// Released at 80 km/h on flat ground: rolling resistance and engine braking bring it below 30 km/h
// within 10 s, yet it rolls on for a while and stands within 30 s.
TEST_F(Feel, CoastsDownFrom80WithTheThrottleReleased) {
  ASSERT_TRUE(DriveTo(80, 20));
  Input::SetAxisOverride("Vertical", 0);
  float at1 = 0, at10 = 0, stopped = -1;
  for (int i = 1; i <= int(40 / kStep); ++i) {
    Steps(1);
    float t = i * kStep;
    if (std::abs(t - 1) < kStep / 2) at1 = car->speed;
    if (std::abs(t - 10) < kStep / 2) at10 = car->speed;
    if (stopped < 0 && car->speed < 1) stopped = t;
  }
  std::printf("[feel] coasting from 80 km/h: %.1f km/h after 1 s, %.1f after 10 s, stands after %.1f s\n", at1, at10,
              stopped);
  EXPECT_GT(at1, 70.0f) << "released, not braked";
  EXPECT_LT(at10, 30.0f);
  EXPECT_GT(at10, 8.0f) << "still coasting";
  EXPECT_GT(stopped, 12.0f);
  EXPECT_LT(stopped, 30.0f);
}

TEST_F(Feel, SlipInAHandbrakeTurnAndStraightAhead) {
  ASSERT_TRUE(DriveTo(80, 20));
  // Straight ahead around 80 km/h: the tyres grip.
  float straight = 0;
  for (int i = 0; i < 50; ++i) {
    Steps(1);
    for (VantorWheelCollider* w : Wheels(*car)) straight = std::max(straight, w->wheelSlipAmountSideways);
  }
  std::printf("[feel] straight ahead at %.0f km/h: max sideways slip %.4f\n", car->speed, straight);
  EXPECT_LT(straight, 0.05f);

  // Slow to 50 km/h, then gas off, full lock and handbrake.
  Input::SetAxisOverride("Vertical", -1);
  while (car->speed > 50) Steps(1);
  Input::SetAxisOverride("Vertical", 0);
  Input::SetAxisOverride("Horizontal", 1);
  Input::InjectKey("Space", true);
  float rear = 0;
  for (int i = 0; i < 75; ++i) {
    Steps(1);
    auto w = Wheels(*car);
    rear = std::max(rear, std::min(w[2]->wheelSlipAmountSideways, w[3]->wheelSlipAmountSideways));
  }
  std::printf("[feel] handbrake turn from 50 km/h: rear sideways slip %.3f\n", rear);
  EXPECT_GT(rear, 0.1f);
  EXPECT_GT(UpY(), 0.9f);
}

TEST_F(Feel, FullLockAt40StaysOnItsWheels) {
  ASSERT_TRUE(DriveTo(40, 20));
  Input::SetAxisOverride("Horizontal", 1);
  float lowestUp = 1, minSpeed = 1e9f, maxSpeed = 0;
  for (int i = 0; i < int(8 / kStep); ++i) {
    // Hold about 40 km/h through the turn.
    Input::SetAxisOverride("Vertical", car->speed < 40 ? 1.0f : 0.0f);
    Steps(1);
    lowestUp = std::min(lowestUp, UpY());
    if (i > 50) minSpeed = std::min(minSpeed, car->speed), maxSpeed = std::max(maxSpeed, car->speed);
  }
  std::printf("[feel] full lock at 40 km/h (%.0f..%.0f): lowest up.y %.3f\n", minSpeed, maxSpeed, lowestUp);
  EXPECT_GT(minSpeed, 30.0f);
  EXPECT_GT(lowestUp, 0.9f);
}

TEST_F(Feel, RestsLevelAfterA2mDrop) {
  SceneObject& o = car->object();
  Vec3 rest = o.transform().position();
  o.transform().SetPosition(rest + Vec3(0, 2, 0));
  car->body()->SetVelocity(Vec3(0));
  Steps(int(5 / kStep));
  Vec3 p = o.transform().position();
  std::printf("[feel] after a 2 m drop: height %.3f (rest %.3f), up.y %.5f, speed %.4f m/s\n", p.y, rest.y, UpY(),
              glm::length(car->body()->velocity()));
  EXPECT_NEAR(p.y, rest.y, 0.05f);
  EXPECT_GT(UpY(), 0.999f);
  EXPECT_LT(glm::length(car->body()->velocity()), 0.05f);
  EXPECT_LT(glm::length(car->body()->angularVelocity()), 0.05f);
  for (VantorWheelCollider* w : Wheels(*car)) EXPECT_TRUE(w->isGrounded());
}

}  // namespace
}  // namespace vantor::test
