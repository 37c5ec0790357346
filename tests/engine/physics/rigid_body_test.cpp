// Rigid bodies in a real world: forces, drag, velocities, kinematic bodies, explosions, sleep.
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace engine::test {
namespace {

class RigidBodyTest : public PhysicsTest {
 protected:
  /// A free body without gravity, so only what the test applies moves it.
  RigidBody* FreeBody(float mass, Vec3 pos = Vec3(0)) {
    // The mass must be above zero: Box adds a RigidBody only then, and GetComponent would find
    // none otherwise.
    RigidBody* rb = Box("Free", pos, Vec3(1), mass)->GetComponent<RigidBody>();
    rb->SetUseGravity(false);
    // Only angular drag is cleared here. The tests also count on linear drag being zero unless
    // they set it.
    rb->SetAngularDrag(0);
    return rb;
  }
};

// Needs no world, hence the plain TEST. A build of the physics code with float scalars would
// report 4 bytes here instead of 8.
TEST(PhysicsPrecision, DoubleScalarThroughout) { EXPECT_EQ(PhysicsScalarBytes(), int(sizeof(double))); }

TEST_F(RigidBodyTest, ForceModesChangeVelocityByWhatTheyShould) {
  // A 2 kg body, one 0.02 s step.
  struct Case {
    ForceMode mode;
    // The unit follows the mode: newtons, m/s^2, newton seconds or m/s. Only Force and Impulse are
    // divided by the mass: 10 / 2 * 0.02 = 0.1 m/s against 10 / 2 = 5 m/s.
    float push;
    float instant;    // change visible before the step
    float afterStep;  // total change after it
  } cases[] = {
      {ForceMode::Force, 10, 0, 10.0f / 2 * kStep},
      {ForceMode::Acceleration, 3, 0, 3 * kStep},
      {ForceMode::Impulse, 10, 5, 5},
      {ForceMode::VelocityChange, 1.5f, 1.5f, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    // The bodies of earlier cases stay in the world, so the mode's number spaces them at least 10
    // m apart to keep them from touching.
    RigidBody* rb = FreeBody(2, Vec3(float(int(c.mode)) * 10, 0, 0));
    Steps(1);
    rb->AddForce(Vec3(c.push, 0, 0), c.mode);
    // Impulse and VelocityChange show at once; Force and Acceleration are stored until the next
    // step and still read 0 here.
    EXPECT_NEAR(rb->velocity().x, c.instant, 1e-5);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.afterStep, 1e-5);
    // A continuous force lasts one step only.
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.afterStep, 1e-5);
  }
}

TEST_F(RigidBodyTest, RelativeForceUsesTheBodysAxes) {
  RigidBody* rb = FreeBody(1);
  rb->transform().SetRotation(EulerDegrees(Vec3(0, 90, 0)));  // forward now points along +X
  rb->AddRelativeForce(Vec3(0, 0, 2), ForceMode::VelocityChange);
  // Read without a step in between, so the force must have used the rotation set just above and
  // not the pose of an earlier step.
  Vec3 v = rb->velocity();
  EXPECT_NEAR(v.x, 2, 1e-5);
  EXPECT_NEAR(v.z, 0, 1e-5);
}

TEST_F(RigidBodyTest, VelocitiesReadBackAndDragSlowsThem) {
  RigidBody* rb = FreeBody(1);
  Steps(1);
  rb->SetVelocity(Vec3(10, 0, 0));
  rb->SetAngularVelocity(Vec3(0, 2, 0));
  // The setters must read back exactly and before any step has run.
  EXPECT_EQ(rb->velocity(), Vec3(10, 0, 0));
  EXPECT_EQ(rb->angularVelocity(), Vec3(0, 2, 0));
  Steps(1);  // no drag: nothing changes (a cube spinning about an axis of symmetry)
  EXPECT_NEAR(rb->velocity().x, 10, 1e-5);
  EXPECT_NEAR(rb->angularVelocity().y, 2, 1e-5);

  rb->SetDrag(0.5f);
  rb->SetAngularDrag(1);
  Steps(1);
  // Drag divides the velocity by 1 + drag * step: 10 / 1.01 = 9.90099. Multiplying by 1 - 0.01
  // would give 9.9, which the tolerance of 1e-4 tells apart.
  EXPECT_NEAR(rb->velocity().x, 10 / (1 + 0.5f * kStep), 1e-4);
  EXPECT_NEAR(rb->angularVelocity().y, 2 / (1 + 1 * kStep), 1e-4);
  // Position follows the velocity.
  EXPECT_NEAR(rb->transform().position().x, 10 * kStep + 10 / (1 + 0.5f * kStep) * kStep, 1e-3);
}

TEST_F(RigidBodyTest, GravityIsSettableAndOptional) {
  RigidBody* falling = Box("Falling", Vec3(0, 100, 0), Vec3(1), 3)->GetComponent<RigidBody>();
  RigidBody* floating = Box("Floating", Vec3(10, 100, 0), Vec3(1), 3)->GetComponent<RigidBody>();
  floating->SetUseGravity(false);
  Steps(10);
  EXPECT_NEAR(falling->velocity().y, -9.81f * 10 * kStep, 1e-4);
  // Exact comparison on purpose: with gravity off the body must get no push at all, not just a
  // small one.
  EXPECT_EQ(floating->velocity(), Vec3(0));
  EXPECT_EQ(floating->transform().position(), Vec3(10, 100, 0));

  Physics::SetGravity(Vec3(0, 0, 5));
  EXPECT_EQ(Physics::gravity(), Vec3(0, 0, 5));
  Vec3 before = falling->velocity();
  Steps(2);
  // Two steps of the new gravity add 5 * 0.04 = 0.2 m/s along Z. Y stays as it was, since the new
  // vector replaces the old one instead of adding to it.
  EXPECT_NEAR(falling->velocity().z - before.z, 5 * 2 * kStep, 1e-4);
  EXPECT_NEAR(falling->velocity().y, before.y, 1e-5);
}

TEST_F(RigidBodyTest, CentreOfMassAndPointVelocity) {
  SceneObject* o = Object("Offset", Vec3(0));
  engine.AddComponent<BoxCollider>(*o)->SetCenter(Vec3(0, 1, 0));
  RigidBody* rb = engine.AddComponent<RigidBody>(*o);
  rb->SetUseGravity(false);
  // No centre was set, so it is derived from the collider, whose box is centred 1 m above the
  // object's origin.
  EXPECT_NEAR(glm::length(rb->centerOfMass() - Vec3(0, 1, 0)), 0, 1e-5);

  // An explicit centre takes the place of the derived one. The object sits unrotated at the
  // origin, so the local and world values agree.
  rb->SetCenterOfMass(Vec3(0, -0.5f, 0));
  EXPECT_EQ(rb->centerOfMass(), Vec3(0, -0.5f, 0));
  EXPECT_NEAR(glm::length(rb->worldCenterOfMass() - Vec3(0, -0.5f, 0)), 0, 1e-5);

  rb->SetAngularVelocity(Vec3(0, 0, 1));
  // Point velocity is v + w x r. With v = 0, w = (0, 0, 1) and r = (1, 0, 0) from the centre of
  // mass, that is (0, 1, 0).
  Vec3 v = rb->GetPointVelocity(Vec3(1, -0.5f, 0));  // 1 m to the right of the centre of mass
  EXPECT_NEAR(v.x, 0, 1e-5);
  EXPECT_NEAR(v.y, 1, 1e-5);
}

TEST_F(RigidBodyTest, ForceAtPositionAndTorquesTurnTheBody) {
  RigidBody* rb = FreeBody(1);
  // The torque is r x F = (1, 0, 0) x (0, 0, 1) = (0, -1, 0). The offset does not weaken the
  // linear part: 1 N s on 1 kg still gives 1 m/s.
  rb->AddForceAtPosition(Vec3(0, 0, 1), Vec3(1, 0, 0), ForceMode::Impulse);  // off centre: spins about -Y
  EXPECT_NEAR(rb->velocity().z, 1, 1e-5);
  EXPECT_LT(rb->angularVelocity().y, -0.1f);

  RigidBody* frozen = FreeBody(1, Vec3(5, 0, 0));
  // Only Y is frozen, so of the torque (1, 1, 0) the X part must come through in full while the Y
  // part vanishes.
  frozen->SetFreezeRotation(false, true, false);
  frozen->AddTorque(Vec3(1, 1, 0), ForceMode::VelocityChange);
  Vec3 w = frozen->angularVelocity();
  EXPECT_NEAR(w.x, 1, 1e-4);
  EXPECT_EQ(w.y, 0);

  RigidBody* relative = FreeBody(1, Vec3(10, 0, 0));
  relative->transform().SetRotation(EulerDegrees(Vec3(0, 90, 0)));
  relative->AddRelativeTorque(Vec3(0, 0, 2), ForceMode::VelocityChange);  // about its forward = world +X
  EXPECT_NEAR(relative->angularVelocity().x, 2, 1e-4);
}

TEST_F(RigidBodyTest, KinematicBodyPushesAndFallsOnceDynamic) {
  Box("Ground", Vec3(0, -0.5f, 0), Vec3(40, 1, 40));
  RigidBody* crate = Box("Crate", Vec3(0, 0.5f, 0), Vec3(1), 5)->GetComponent<RigidBody>();
  // Its underside is at y = 0.1, clear of the ground, so only the crate is in its way.
  SceneObject* pusher = Box("Pusher", Vec3(-3, 0.6f, 0), Vec3(1, 1, 2), 50);
  RigidBody* prb = pusher->GetComponent<RigidBody>();
  prb->SetIsKinematic(true);
  Steps(20);
  EXPECT_NEAR(pusher->transform().position().y, 0.6f, 1e-6);  // no gravity on kinematic bodies
  prb->AddForce(Vec3(0, 1000, 0), ForceMode::Impulse);        // ignored
  Steps(1);
  EXPECT_NEAR(pusher->transform().position().y, 0.6f, 1e-6);

  // 75 moves of 5 cm, one per step, make 2.5 m/s. The 2 m gap to the crate closes after about 40
  // of them, and the pusher ends at x = 0.75 with its front face at 1.25, past where the crate
  // stood.
  for (int i = 0; i < 75; ++i) {
    pusher->transform().SetPosition(pusher->transform().position() + Vec3(0.05f, 0, 0));
    Steps(1);
  }
  EXPECT_GT(crate->transform().position().x, 0.5f);  // pushed out of the way

  // Well above the ground and away from the crate, so the 25 steps below are free fall: about 1.3
  // m, ending near y = 3.7.
  pusher->transform().SetPosition(Vec3(-10, 5, 0));
  prb->SetIsKinematic(false);
  Steps(25);
  // 0.5 s of gravity gives -4.905 m/s. The tight tolerance also shows that neither the ignored
  // impulse, worth 20 m/s at 50 kg, nor the jump to the new place was kept as velocity.
  EXPECT_NEAR(prb->velocity().y, -9.81f * 25 * kStep, 1e-3);  // full gravity from the first step
  EXPECT_LT(pusher->transform().position().y, 4);
  prb->AddForce(Vec3(0, 0, 3), ForceMode::VelocityChange);  // and takes forces again
  EXPECT_NEAR(prb->velocity().z, 3, 1e-4);
}

TEST_F(RigidBodyTest, MovePositionCarriesAKinematicBodyThere) {
  RigidBody* rb = Box("Lift", Vec3(0, 1, 0), Vec3(1), 10)->GetComponent<RigidBody>();
  rb->SetIsKinematic(true);
  Steps(1);
  rb->MovePosition(Vec3(0, 2, 0));
  rb->MoveRotation(EulerDegrees(Vec3(0, 45, 0)));
  Steps(1);
  EXPECT_NEAR(glm::length(rb->transform().position() - Vec3(0, 2, 0)), 0, 1e-5);
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::abs(glm::dot(rb->transform().rotation(), EulerDegrees(Vec3(0, 45, 0)))), 1, 1e-5);
  // The body's own position must agree with the transform's after the step.
  EXPECT_NEAR(glm::length(rb->position() - Vec3(0, 2, 0)), 0, 1e-5);
}

TEST_F(RigidBodyTest, ExplosionPushesAwayInsideTheRadiusOnly) {
  RigidBody* near = FreeBody(1, Vec3(2, 0, 0));
  RigidBody* mid = FreeBody(1, Vec3(0, 0, -4));
  RigidBody* far = FreeBody(1, Vec3(0, 0, 7));  // closest point 6.5 m away
  // With 1 kg bodies and an impulse, the speed in m/s equals the impulse after fall-off: 75 for
  // near and about 41.7 for mid. No step runs in this test, so the bodies keep their places.
  for (RigidBody* rb : {near, mid, far}) rb->AddExplosionForce(100, Vec3(0), 6, 0, ForceMode::Impulse);
  EXPECT_GT(near->velocity().x, 0);
  EXPECT_NEAR(near->velocity().y, 0, 1e-4);
  EXPECT_LT(mid->velocity().z, 0);
  // Linear fall-off measured to the closest point: 1.5 m and 3.5 m of 6 m.
  EXPECT_NEAR(glm::length(near->velocity()), 100 * (1 - 1.5f / 6), 1e-3);
  EXPECT_NEAR(glm::length(mid->velocity()), 100 * (1 - 3.5f / 6), 1e-3);
  EXPECT_EQ(far->velocity(), Vec3(0));
  EXPECT_EQ(far->angularVelocity(), Vec3(0));

  // A lower apparent centre lifts the body.
  RigidBody* lifted = FreeBody(1, Vec3(20, 0, 0));
  lifted->AddExplosionForce(100, Vec3(18, 0, 0), 6, 1, ForceMode::Impulse);
  EXPECT_GT(lifted->velocity().y, 10);
  EXPECT_GT(lifted->velocity().x, 0);
}

TEST_F(RigidBodyTest, RestingBodiesSleepUnlessTheyMayNot) {
  Box("Ground", Vec3(0, -0.5f, 0), Vec3(40, 1, 40));
  // Both boxes start exactly on the ground, undisturbed, and differ only in SetNeverSleeps.
  RigidBody* sleeper = Box("Sleeper", Vec3(0, 0.5f, 0), Vec3(1), 1)->GetComponent<RigidBody>();
  RigidBody* awake = Box("Awake", Vec3(5, 0.5f, 0), Vec3(1), 1)->GetComponent<RigidBody>();
  awake->SetNeverSleeps(true);
  Steps(250);  // 5 s at rest
  EXPECT_TRUE(sleeper->IsSleeping());
  EXPECT_FALSE(awake->IsSleeping());
  sleeper->AddForce(Vec3(0, 5, 0), ForceMode::VelocityChange);
  // The push itself must wake the body, before any step; a body left asleep would not move in the
  // steps that follow.
  EXPECT_FALSE(sleeper->IsSleeping());
  Steps(5);
  // At 5 m/s for 0.1 s, less about 6 cm lost to gravity, it reaches y = 0.94.
  EXPECT_GT(sleeper->transform().position().y, 0.8f);
}

TEST_F(RigidBodyTest, NonFiniteInputsAreRefused) {
  RigidBody* rb = FreeBody(1);
  rb->AddForce(Vec3(NAN, 0, 0), ForceMode::Impulse);
  rb->SetVelocity(Vec3(INFINITY, 0, 0));
  rb->SetMass(NAN);
  // The step would spread a bad value that had been let in: a NaN velocity or mass would reach the
  // position too.
  Steps(1);
  EXPECT_EQ(rb->velocity(), Vec3(0));
  EXPECT_EQ(rb->mass(), 1);
  EXPECT_EQ(rb->transform().position(), Vec3(0));
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

TEST_F(RigidBodyTest, SceneFileSetsUpBodiesCollidersWheelsAndGravity) {
  std::string error;
  ASSERT_TRUE(engine.LoadSceneFile(OFFROAD_SOURCE_DIR "/tests/engine/physics/fixtures/physics_scene.json", -1, &error))
      << error;
  // Checked before any step; the fall below then shows that bodies really use it: -5 * 0.2 = -1
  // m/s.
  EXPECT_EQ(world->gravity(), Vec3(0, -5, 0));
  SceneObject* crate = engine.FindByPath("Crate");
  ASSERT_NE(crate, nullptr);
  RigidBody* rb = crate->GetComponent<RigidBody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->mass(), 4);
  EXPECT_EQ(rb->angularDrag(), 0.5f);
  Steps(10);
  EXPECT_NEAR(rb->velocity().y, -5 * 10 * kStep, 1e-4);

  auto* wheel = engine.FindByPath("Car/Wheel")->GetComponent<WheelCollider>();
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->forwardFriction.stiffness, 2);
  EXPECT_EQ(wheel->suspensionSpring, (JointSpring{30000, 4000, 0.4f}));
  EXPECT_TRUE(engine.FindByPath("Car")->GetComponent<RigidBody>()->isKinematic());
}

TEST_F(RigidBodyTest, PhysicsSectionGravity) {
  // The result tells whether the section belongs to the physics world, so a section with another
  // name must be turned down.
  EXPECT_FALSE(world->OnSceneSection("render", Value(ValueObject{})));
  EXPECT_TRUE(world->OnSceneSection("physics", Value(ValueObject{{"gravity", Value(ValueArray{0, -3, 1})}})));
  EXPECT_EQ(Physics::gravity(), Vec3(0, -3, 1));
  // A gravity of the wrong type still counts as handled, and the last good value stays in force.
  EXPECT_TRUE(world->OnSceneSection("physics", Value(ValueObject{{"gravity", Value("down")}})));  // logged
  EXPECT_EQ(Physics::gravity(), Vec3(0, -3, 1));
}

}  // namespace
}  // namespace engine::test
