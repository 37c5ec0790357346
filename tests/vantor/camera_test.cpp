// The views: ClampAngle, the orbit's turn per physics step and its placement, the chase camera's
// binding and following, the camera configuration, and the camera manager's cycle.
#include "vantor_fixture.h"

namespace vantor::test {
namespace {

TEST(ClampAngle, WrapsOnceThenClamps) {
  struct Row {
    float angle, min, max, expected;
  } rows[] = {
      {-400, -20, 80, -20},                                                    // -400 + 360 = -40, clamped
      {350, -20, 80, 80},                                                      // not normalised: 350 is above the top
      {800, -1000, 1000, 440},                                                 // one wrap only
      {-800, -1000, 1000, -440}, {30, -20, 80, 30},  {-360, -400, 400, -360},  // exactly -360 and 360 are not wrapped
      {360, -400, 400, 360},     {370, -20, 80, 10},
  };
  for (const Row& r : rows)
    EXPECT_FLOAT_EQ(VantorCameraOrbit::ClampAngle(r.angle, r.min, r.max), r.expected)
        << r.angle << " in [" << r.min << ", " << r.max << "]";
}

class Cameras : public VantorTest {
 protected:
  /// The scene's chase camera object: engine camera, chase camera, manager and orbit view.
  void MakeCameraRig() {
    rig = engine.CreateObject("Main Camera");
    rig->SetTag("MainCamera");
    camera = engine.AddComponent<Camera>(*rig);
    chase = engine.AddComponent<VantorCarCamera>(*rig);
    manager = engine.AddComponent<VantorCamManager>(*rig);
    orbit = engine.AddComponent<VantorCameraOrbit>(*rig);
  }
  SceneObject* rig = nullptr;
  Camera* camera = nullptr;
  VantorCarCamera* chase = nullptr;
  VantorCamManager* manager = nullptr;
  VantorCameraOrbit* orbit = nullptr;
};

TEST_F(Cameras, OrbitTurnsPointTwoDegreesPerPhysicsStepAtTheClampedPitch) {
  SceneObject* target = engine.CreateObject("Target");
  target->transform().SetPosition(Vec3(3, 1, -2));
  SceneObject* cam = engine.CreateObject("Orbit");
  cam->transform().SetEulerAngles(Vec3(350, 40, 0));  // pitched slightly up, reported as 350
  auto* o = engine.AddComponent<VantorCameraOrbit>(*cam);
  o->distance = 7;
  Steps(1);
  // No target: it stays where it is.
  EXPECT_EQ(cam->transform().position(), Vec3(0));
  float startYaw = o->yaw();
  EXPECT_NEAR(startYaw, 40, 1e-3f);

  o->target = &target->transform();
  const int steps = 25;
  Steps(steps);
  EXPECT_NEAR(o->yaw() - startYaw, 0.2f * steps, 1e-3f);
  EXPECT_FLOAT_EQ(o->pitch(), 80);

  // Placement: `distance` behind the target along the view, looking at it.
  Vec3 toTarget = target->transform().position() - cam->transform().position();
  EXPECT_NEAR(glm::length(toTarget), 7, 1e-3f);
  EXPECT_NEAR(glm::dot(glm::normalize(toTarget), cam->transform().forward()), 1, 1e-4f);
  Vec3 e = cam->transform().eulerAngles();
  EXPECT_NEAR(e.x, 80, 1e-2f);
  EXPECT_NEAR(e.y, WrapDegrees(o->yaw()), 1e-2f);

  // Only while enabled.
  float yaw = o->yaw();
  o->SetEnabled(false);
  Steps(5);
  EXPECT_EQ(o->yaw(), yaw);
}

TEST_F(Cameras, OrbitFreezesTheRotationOfItsBody) {
  SceneObject* cam = engine.CreateObject("Orbit");
  RigidBody* body = engine.AddComponent<RigidBody>(*cam);
  engine.AddComponent<VantorCameraOrbit>(*cam);
  Steps(1);
  EXPECT_TRUE(body->freezeRotationX() && body->freezeRotationY() && body->freezeRotationZ());
}

TEST_F(Cameras, SpawnBindsTheChaseCameraAndTheConfigSetsItsDistance) {
  MakeCameraRig();
  Ground();
  auto* car = Suv(Vec3(0, 0.6f, 0), 90);
  ASSERT_TRUE(car);
  // The template's configuration wrote itself into the chase camera when it was enabled.
  EXPECT_FLOAT_EQ(chase->distance, 6.5f);
  EXPECT_FLOAT_EQ(chase->height, 2.2f);

  chase->OnPlayerSpawned(&car->object());
  EXPECT_EQ(chase->playerCar.get(), &car->transform());
  EXPECT_EQ(chase->playerRigid.get(), car->body());
  EXPECT_EQ(chase->cam.get(), camera);
  EXPECT_EQ(manager->target.get(), &car->transform());

  Steps(30);
  // Behind the car (it faces +X) at the follow distance, above it.
  Vec3 offset = rig->transform().position() - car->transform().position();
  EXPECT_NEAR(offset.x, -6.5f, 0.1f);
  EXPECT_NEAR(offset.z, 0, 0.1f);
  EXPECT_NEAR(offset.y, 2.2f, 0.1f);
  EXPECT_GT(glm::dot(rig->transform().forward(), car->transform().forward()), 0.9f);

  // A target set in the scene stays the target whatever spawns.
  SceneObject* other = engine.CreateObject("Other");
  chase->playerTarget = car;
  chase->OnPlayerSpawned(other);
  EXPECT_EQ(chase->playerCar.get(), &car->transform());
}

TEST_F(Cameras, ManagerCyclesTheViewsTheVehicleAndSceneOffer) {
  MakeCameraRig();
  Ground();
  auto* car = Suv();
  ASSERT_TRUE(car);
  chase->OnPlayerSpawned(&car->object());
  Steps(1);
  using V = VantorCamManager::View;
  EXPECT_EQ(manager->view(), V::Chase);

  // The template has cockpit and wheel mount points; no fixed point is set.
  std::vector<V> seen;
  for (int i = 0; i < 5; ++i) {
    manager->ChangeCamera();
    Steps(1);
    seen.push_back(manager->view());
    switch (manager->view()) {
      case V::Orbit:
        EXPECT_TRUE(orbit->enabled());
        EXPECT_FALSE(chase->enabled());
        EXPECT_EQ(orbit->target.get(), &car->transform());
        EXPECT_FLOAT_EQ(orbit->distance, chase->distance);
        break;
      case V::Cockpit: {
        Transform* mount = &car->object().GetComponentInChildren<VantorCockpitCamera>()->transform();
        EXPECT_LT(glm::length(rig->transform().position() - mount->position()), 1e-4f);
        EXPECT_FALSE(orbit->enabled());
        break;
      }
      case V::Chase: EXPECT_TRUE(chase->enabled()); break;
      default: break;
    }
  }
  EXPECT_EQ(seen, (std::vector<V>{V::Orbit, V::Cockpit, V::Wheel, V::Chase, V::Orbit}));

  // A fixed point joins the cycle.
  SceneObject* pole = engine.CreateObject("Pole");
  pole->transform().SetPosition(Vec3(20, 5, 20));
  manager->fixedCamera = &pole->transform();
  seen.clear();
  for (int i = 0; i < 4; ++i) manager->ChangeCamera(), seen.push_back(manager->view());
  EXPECT_EQ(seen, (std::vector<V>{V::Cockpit, V::Wheel, V::Fixed, V::Chase}));

  // A vehicle without mount points offers chase and orbit only (and the fixed point).
  SceneObject* plain = engine.CreateObject("Plain");
  manager->target = &plain->transform();
  manager->fixedCamera.reset();
  seen.clear();
  for (int i = 0; i < 3; ++i) manager->ChangeCamera(), seen.push_back(manager->view());
  EXPECT_EQ(seen, (std::vector<V>{V::Orbit, V::Chase, V::Orbit}));
}

TEST_F(Cameras, ManagerWithoutOrbitOrMountsStaysOnChase) {
  SceneObject* rigObj = engine.CreateObject("Cam");
  engine.AddComponent<Camera>(*rigObj);
  engine.AddComponent<VantorCarCamera>(*rigObj);
  auto* m = engine.AddComponent<VantorCamManager>(*rigObj);
  m->target = &engine.CreateObject("Plain")->transform();
  Steps(1);
  m->ChangeCamera();
  EXPECT_EQ(m->view(), VantorCamManager::View::Chase);
}

TEST_F(Cameras, CKeyAndTheButtonChangeTheView) {
  MakeCameraRig();
  auto* car = Suv(Vec3(0, 50, 0));
  ASSERT_TRUE(car);
  chase->OnPlayerSpawned(&car->object());
  auto* buttons = engine.CreateObject("Buttons")->AddComponent<VantorMobileButtons>();
  Steps(1);
  Input::InjectKey("C", true);
  Steps(1);
  Input::InjectKey("C", false);
  EXPECT_EQ(manager->view(), VantorCamManager::View::Orbit);
  buttons->ChangeCamera();
  EXPECT_EQ(manager->view(), VantorCamManager::View::Cockpit);
}

}  // namespace
}  // namespace vantor::test
