// The wheel collider: friction curve, a four-wheeled test car on real and on known ground, and a
// repeatable run.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "physics_fixture.h"

namespace engine::test {
namespace {

/// A 1500 kg box body with four wheels on child objects.
struct Car {
  SceneObject* root = nullptr;
  RigidBody* body = nullptr;
  std::array<WheelCollider*, 4> wheels{};  // front left, front right, rear left, rear right

  void Motor(float torque) {
    for (auto* w : wheels) w->motorTorque = torque;
  }
  void Brake(float torque) {
    for (auto* w : wheels) w->brakeTorque = torque;
  }
  float forwardSpeed() const { return glm::dot(body->velocity(), root->transform().forward()); }
};

Car BuildCar(Engine& engine, Vec3 pos) {
  Car car;
  car.root = engine.CreateObject("Car");
  car.root->transform().SetPosition(pos);
  engine.AddComponent<BoxCollider>(*car.root)->SetSize(Vec3(1.8f, 0.6f, 4));
  car.body = engine.AddComponent<RigidBody>(*car.root);
  car.body->SetMass(1500);
  const Vec3 offsets[4] = {{-0.8f, -0.2f, 1.3f}, {0.8f, -0.2f, 1.3f}, {-0.8f, -0.2f, -1.3f}, {0.8f, -0.2f, -1.3f}};
  for (int i = 0; i < 4; ++i) {
    SceneObject* w = engine.CreateObject("Wheel" + std::to_string(i), &car.root->transform());
    w->transform().SetLocalPosition(offsets[i]);
    car.wheels[i] = engine.AddComponent<WheelCollider>(*w);
    car.wheels[i]->radius = 0.35f;
    car.wheels[i]->suspensionDistance = 0.3f;
  }
  return car;
}

/// A flat, endless plane at a given height, known to the test.
class FlatGround final : public WheelGroundQuery {
 public:
  explicit FlatGround(float height) : height_(height) {}
  bool Cast(const WheelCast& c, WheelGround& out) override {
    ++calls;
    lastIgnored = c.ignoreBody;
    // A sphere moving along `direction` touches the plane when its centre is `radius` above it.
    float drop = c.origin.y - c.radius - height_;
    float along = -c.direction.y;
    if (along <= 1e-6f) return false;
    float distance = drop / along;
    if (distance < 0 || distance > c.distance) return false;
    out.distance = distance;
    out.point = c.origin + c.direction * distance - Vec3(0, c.radius, 0);
    out.normal = Vec3(0, 1, 0);
    return true;
  }
  int calls = 0;
  const RigidBody* lastIgnored = nullptr;

 private:
  float height_;
};

TEST(WheelFrictionCurve, ShapeOfTheCurve) {
  WheelFrictionCurve c{0.4f, 1, 0.8f, 0.5f, 1};
  struct Row {
    float slip, value;
  } rows[] = {{0, 0}, {0.2f, 0.75f}, {0.4f, 1}, {-0.4f, 1}, {0.6f, 0.75f}, {0.8f, 0.5f}, {5, 0.5f}};
  for (const Row& r : rows) EXPECT_NEAR(c.Evaluate(r.slip), r.value, 1e-5) << r.slip;
  float last = 0;
  for (float s = 0.01f; s <= 0.4f; s += 0.01f) {
    EXPECT_GT(c.Evaluate(s), last);
    last = c.Evaluate(s);
  }
}

class WheelTest : public PhysicsTest {
 protected:
  Car SettledCarOnGround() {
    Box("Ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400));
    Car car = BuildCar(engine, Vec3(0, 1, 0));
    Steps(150);
    return car;
  }
};

TEST_F(WheelTest, CarSitsLevelOnFlatGround) {
  Car car = SettledCarOnGround();
  EXPECT_GT(car.root->transform().up().y, 0.9995f);
  EXPECT_LT(glm::length(car.body->velocity()), 0.02f);
  EXPECT_FALSE(car.body->IsSleeping());
  // At rest the suspension sits at its target: the body's centre is at
  // wheel radius + half the travel + the wheel's 0.2 m offset above the ground.
  EXPECT_NEAR(car.root->transform().position().y, 0.35f + 0.15f + 0.2f, 0.02f);
  for (auto* w : car.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_EQ(hit.collider->object().name, "Ground");  // never its own body's box
    EXPECT_NEAR(hit.force, 1500 * 9.81f / 4, 30);
    EXPECT_NEAR(hit.point.y, 0, 0.01f);
    Vec3 pos;
    Quat rot;
    w->GetWorldPose(pos, rot);
    EXPECT_NEAR(pos.y, 0.35f, 0.02f);
  }
}

TEST_F(WheelTest, MotorAcceleratesBrakeStopsSlipStaysSmallWhenStraight) {
  Car car = SettledCarOnGround();
  car.Motor(300);
  float maxSideSlip = 0;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    for (auto* w : car.wheels) {
      WheelHit hit;
      ASSERT_TRUE(w->GetGroundHit(hit));
      maxSideSlip = std::max(maxSideSlip, std::abs(hit.sidewaysSlip));
    }
  }
  EXPECT_LT(maxSideSlip, 0.05f);
  // 4 x 300 N m on 0.35 m wheels: about 0.8 g... minus the wheels' own spin-up.
  float speed = car.forwardSpeed();
  EXPECT_GT(speed, 5);
  EXPECT_NEAR(car.root->transform().position().x, 0, 0.05f);
  EXPECT_GT(car.wheels[0]->rpm(), 0);
  EXPECT_NEAR(car.wheels[0]->rpm(), speed / 0.35f * 60 / 6.2831853f, 0.1f * std::abs(car.wheels[0]->rpm()));

  car.Motor(0);
  car.Brake(2500);
  Steps(200);
  EXPECT_LT(std::abs(car.forwardSpeed()), 0.05f);
  EXPECT_NEAR(car.wheels[0]->rpm(), 0, 1);
}

TEST_F(WheelTest, SidewaysSlideShowsSidewaysSlip) {
  Car car = SettledCarOnGround();
  car.body->SetVelocity(Vec3(8, 0, 0));
  Steps(1);
  int sliding = 0;
  for (auto* w : car.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    if (std::abs(hit.sidewaysSlip) > 0.1f) ++sliding;
    EXPECT_GT(hit.sidewaysSlip, 0);  // moving to the right
  }
  EXPECT_GE(sliding, 2);
  // Friction slows the slide.
  EXPECT_LT(car.body->velocity().x, 8);
}

TEST_F(WheelTest, SteeringTurnsTheCar) {
  Car car = SettledCarOnGround();
  car.Motor(200);
  Steps(50);
  car.wheels[0]->steerAngle = car.wheels[1]->steerAngle = 20;
  Steps(100);
  EXPECT_GT(car.root->transform().position().x, 1);  // positive steer turns right
  Vec3 pos;
  Quat rot;
  car.wheels[0]->GetWorldPose(pos, rot);
  // The visual wheel's axle is the car's right turned by the steer (spin turns about the axle).
  Vec3 wheelRight = rot * Vec3(1, 0, 0);
  EXPECT_NEAR(
      glm::dot(wheelRight, glm::angleAxis(20 * kDegToRad, car.root->transform().up()) * car.root->transform().right()),
      1, 1e-3);
}

TEST_F(WheelTest, KnownGroundThroughTheSeam) {
  Car car = BuildCar(engine, Vec3(0, 1, 0));
  auto ground = std::make_shared<FlatGround>(0.0f);
  for (auto* w : car.wheels) w->SetGroundQuery(ground);
  Steps(150);  // there is no collider at all: only the wheels hold the car
  EXPECT_GT(ground->calls, 0);
  EXPECT_EQ(ground->lastIgnored, car.body);
  EXPECT_NEAR(car.root->transform().position().y, 0.7f, 0.02f);
  EXPECT_GT(car.root->transform().up().y, 0.9995f);
  for (auto* w : car.wheels) EXPECT_TRUE(w->isGrounded());

  // Lift the car well above the plane: every wheel loses the ground.
  car.root->transform().SetPosition(Vec3(0, 5, 0));
  Steps(1);
  for (auto* w : car.wheels) {
    WheelHit hit;
    EXPECT_FALSE(w->GetGroundHit(hit));
  }
}

/// A scripted drive over hills among loose boxes; returns the final positions.
std::vector<Vec3> ScriptedRun() {
  Engine engine;
  RegisterPhysicsTypes();
  engine.AddSystem<PhysicsWorld>();
  SceneObject* t = engine.CreateObject("Terrain");
  t->transform().SetPosition(Vec3(-64, -3, -64));
  engine.AddComponent<TerrainCollider>(*t)->SetTerrain(Hills(65, 2, 1.5f));
  std::vector<RigidBody*> bodies;
  for (int i = 0; i < 10; ++i) {
    SceneObject* b = engine.CreateObject("Box");
    b->transform().SetPosition(Vec3(-4 + float(i % 3) * 3, 3 + float(i), 10 + float(i / 3) * 2));
    engine.AddComponent<BoxCollider>(*b);
    bodies.push_back(engine.AddComponent<RigidBody>(*b));
  }
  Car car = BuildCar(engine, Vec3(0, 2, 0));
  bodies.push_back(car.body);
  for (int i = 0; i < 300; ++i) {
    car.Motor(i < 200 ? 350.0f : 0.0f);
    car.Brake(i < 200 ? 0.0f : 1500.0f);
    car.wheels[0]->steerAngle = car.wheels[1]->steerAngle = 10 * std::sin(i * 0.05f);
    engine.RunFrame(kStep);
  }
  std::vector<Vec3> out;
  for (RigidBody* b : bodies) out.push_back(b->transform().position());
  return out;
}

TEST(PhysicsDeterminism, SameScriptSameBits) {
  std::vector<Vec3> first = ScriptedRun();
  std::vector<Vec3> second = ScriptedRun();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Vec3)), 0);
  EXPECT_GT(glm::length(first.back() - Vec3(0, 2, 0)), 5);  // the car really drove
}

}  // namespace
}  // namespace engine::test
