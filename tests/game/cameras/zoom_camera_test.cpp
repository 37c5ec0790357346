#include "game/cameras/zoom_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "game/gameplay/game_manager.h"
#include "game/register.h"

using namespace engine;

namespace {

// A ZoomCamera with its Camera looking at a target that stands on a 200 m ground slab.
struct ZoomTest : ::testing::Test {
  std::unique_ptr<Engine> engine;
  SceneObject* camObject = nullptr;
  ZoomCamera* zoom = nullptr;
  SceneObject* targetObject = nullptr;

  void SetUp() override {
    std::string err;
    Layers::Load(err);
    engine = std::make_unique<Engine>();
    RegisterAllTypes();
    DisplayOptions d;
    d.mode = DisplayMode::Headless;
    ASSERT_TRUE(AddDisplaySystems(*engine, d, err)) << err;
    engine->AddSystem<PhysicsWorld>();

    SceneObject* ground = engine->CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
    targetObject = engine->CreateObject("Target");
    camObject = engine->CreateObject("Zoom Camera");
    camObject->AddComponent<Camera>();
    zoom = camObject->AddComponent<ZoomCamera>();
    zoom->target = &targetObject->transform();
  }
  void TearDown() override { engine.reset(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame();
  }
  // Pointer at the middle of the 1280x720 headless screen: the view's centre line.
  static void PointAtCentre() { Input::InjectMouseMove({640, 360}); }
  void Click() {
    Input::InjectMouseButton(0, true);
    Frames(1);
    Input::InjectMouseButton(0, false);
    Frames(1);
  }
  std::shared_ptr<Template> BoomTemplate() {
    std::string path = ::testing::TempDir() + "/zoom_boom_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(R"({"format": 1, "objects": [{"name": "Boom"}]})", f);
    std::fclose(f);
    auto t = Assets::Load<Template>(path);
    EXPECT_TRUE(t) << path;
    return t;
  }
  std::vector<SceneObject*> Booms() const {
    std::vector<SceneObject*> out;
    for (SceneObject* o : engine->roots())
      if (o->name == "Boom") out.push_back(o);
    return out;
  }
};

void ExpectNear(Vec3 got, Vec3 want, float tol, const char* what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

TEST(ZoomCameraClampAngle, WrapsOnceThenClamps) {
  struct Case {
    float angle, min, max, want;
  } cases[] = {
      {-400, -20, 80, -20},     // -400 + 360 = -40, then clamped
      {350, -20, 80, 80},       // a slight upward pitch as reported: the highest pitch
      {800, -1000, 1000, 440},  // one wrap only
      {-800, -1000, 1000, -440}, {30, -20, 80, 30}, {370, -20, 80, 10}, {-370, -20, 80, -10},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ZoomCamera::ClampAngle(c.angle, c.min, c.max), c.want)
        << c.angle << " in [" << c.min << ", " << c.max << "]";
}

TEST_F(ZoomTest, DefaultLimitsMakeTheFirstFrameZoom100) {
  EXPECT_FLOAT_EQ(zoom->distance, 10);
  Frames(1);
  EXPECT_FLOAT_EQ(zoom->currentZoom(), 100);
  EXPECT_NEAR(glm::length(camObject->transform().position() - targetObject->transform().position()), 100, 1e-3f);
}

TEST_F(ZoomTest, FirstActivationTakesTheObjectsAnglesWithThePitchClamped) {
  struct Case {
    Vec3 euler;
    float yaw, pitch;
  } cases[] = {{{10, 200, 0}, 200, 10}, {{350, 30, 0}, 30, 80}, {{60, 0, 0}, 0, 60}, {{85, 90, 0}, 90, 80}};
  for (const Case& c : cases) {
    SceneObject* o = engine->CreateObject("Another");
    o->transform().SetEulerAngles(c.euler);
    auto* z = o->AddComponent<ZoomCamera>();
    z->target = &targetObject->transform();
    Frames(1);
    EXPECT_NEAR(z->currentYaw(), c.yaw, 1e-3f) << c.euler.x << "," << c.euler.y;
    EXPECT_NEAR(z->currentPitch(), c.pitch, 1e-3f) << c.euler.x << "," << c.euler.y;
  }
}

TEST_F(ZoomTest, PlacementStandsBehindTheTargetAlongTheView) {
  targetObject->transform().SetPosition({5, 2, -3});
  zoom->minZoom = zoom->maxZoom = 12;
  Frames(1);
  struct Case {
    float yaw, pitch;
  } cases[] = {{0, 0}, {30, 20}, {-90, 45}, {200, -15}};
  for (const Case& c : cases) {
    zoom->UpdateTransform(c.yaw, c.pitch);
    const float y = c.yaw * kDegToRad, p = c.pitch * kDegToRad;
    // R * (0, 0, -d) worked out by hand: pitch about X (positive looks down), then yaw about Y.
    Vec3 offset = -12.0f * Vec3(std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p));
    Transform& t = camObject->transform();
    ExpectNear(t.position(), Vec3(5, 2, -3) + offset, 1e-3f, "position");
    ExpectNear(t.forward(), glm::normalize(Vec3(5, 2, -3) - t.position()), 1e-4f, "looks at the target");
    EXPECT_NEAR(t.right().y, 0, 1e-5f) << "no roll";
  }
}

TEST_F(ZoomTest, ScrollZoomsWithinTheLimits) {
  struct Case {
    float notches, want;  // a notch is 0.1 on the axis: 1 m at zoomSpeed 10
  } cases[] = {{3, 17}, {-5, 25}, {100, 5}, {-100, 50}, {0, 20}};
  zoom->distance = 20;
  zoom->minZoom = 5;
  zoom->maxZoom = 50;
  Frames(1);
  ASSERT_FLOAT_EQ(zoom->currentZoom(), 20);
  for (const Case& c : cases) {
    float before = zoom->currentZoom();
    Input::InjectScroll(c.notches);
    Frames(1);
    EXPECT_NEAR(zoom->currentZoom(), c.want, 1e-4f) << "from " << before << " by " << c.notches;
    Frames(1);  // the wheel moved for one frame only
    EXPECT_NEAR(zoom->currentZoom(), c.want, 1e-4f);
    Input::InjectScroll(zoom->currentZoom() - 20);  // back to 20 for the next row
    Frames(1);
  }
}

TEST_F(ZoomTest, RightDragOrbitsAndClampsThePitch) {
  camObject->transform().SetEulerAngles({20, 0, 0});
  Input::InjectMouseMove({600, 300});
  Frames(1);
  ASSERT_NEAR(zoom->currentPitch(), 20, 1e-3f);
  Vec3 placed = camObject->transform().position();

  // Moving without the right button, and holding it without moving, change nothing.
  Input::InjectMouseMove({700, 400});
  Frames(1);
  Input::InjectMouseButton(1, true);
  Frames(5);
  EXPECT_NEAR(zoom->currentYaw(), 0, 1e-4f);
  EXPECT_NEAR(zoom->currentPitch(), 20, 1e-4f);
  ExpectNear(camObject->transform().position(), placed, 1e-4f, "still");

  // 50 px right, 20 px up: Mouse X 5, Mouse Y 2.
  Input::InjectMouseMove({750, 420});
  Frames(1);
  EXPECT_NEAR(zoom->currentYaw(), 5 * 250 * 0.02f, 1e-3f);
  EXPECT_NEAR(zoom->currentPitch(), 20 - 2 * 120 * 0.02f, 1e-3f);
  // A long drag down pitches up to the top limit and stops there.
  Input::InjectMouseMove({750, -80});
  Frames(1);
  EXPECT_NEAR(zoom->currentPitch(), 80, 1e-4f);
  Input::InjectMouseMove({750, 1920});
  Frames(1);
  EXPECT_NEAR(zoom->currentPitch(), -20, 1e-4f);
  Input::InjectMouseButton(1, false);
  Input::InjectMouseMove({100, 100});
  Frames(1);
  EXPECT_NEAR(zoom->currentPitch(), -20, 1e-4f);
}

TEST_F(ZoomTest, LeftClickOnAColliderClonesTheTemplateThere) {
  camObject->transform().SetEulerAngles({30, 45, 0});
  zoom->minZoom = zoom->maxZoom = 20;
  zoom->explosionTemplate = BoomTemplate();
  ASSERT_TRUE(zoom->explosionTemplate);
  PointAtCentre();
  Frames(2);
  ASSERT_TRUE(Booms().empty());
  Input::InjectMouseButton(0, true);
  Frames(3);  // held: one click, one explosion
  Input::InjectMouseButton(0, false);
  Frames(1);
  auto booms = Booms();
  ASSERT_EQ(booms.size(), 1u);
  // The view's centre line meets the ground where the target stands.
  ExpectNear(booms[0]->transform().position(), Vec3(0, 0, 0), 1e-2f, "at the hit point");
  ExpectNear(booms[0]->transform().forward(), Vec3(0, 1, 0), 1e-4f, "looking along world up");

  // Off to one side of the centre the hit moves along the ground, and the explosion stays upright.
  Input::InjectMouseMove({900, 360});
  Click();
  booms = Booms();
  ASSERT_EQ(booms.size(), 2u);
  auto fromCentre = [](SceneObject* o) { return glm::length(o->transform().position()); };
  SceneObject* second = fromCentre(booms[0]) > fromCentre(booms[1]) ? booms[0] : booms[1];
  EXPECT_NEAR(second->transform().position().y, 0, 1e-3f);
  EXPECT_GT(glm::length(second->transform().position()), 1.0f);
  ExpectNear(second->transform().forward(), Vec3(0, 1, 0), 1e-4f, "upright");
}

TEST_F(ZoomTest, AClickIntoTheSkyClonesNothing) {
  targetObject->transform().SetPosition({0, 5, 0});  // level with the target, 5 m above the ground
  zoom->minZoom = zoom->maxZoom = 20;
  zoom->explosionTemplate = BoomTemplate();
  Input::InjectMouseMove({640, 700});  // the top of the screen: above the horizon
  Frames(1);
  Click();
  EXPECT_TRUE(Booms().empty());
  Input::InjectMouseMove({640, 20});  // the bottom: the ground, to show the ray works here
  Click();
  EXPECT_EQ(Booms().size(), 1u);
  // Nobody looks through a switched-off camera: its clicks aim at nothing.
  camObject->GetComponent<Camera>()->SetEnabled(false);
  Click();
  EXPECT_EQ(Booms().size(), 1u);
}

TEST_F(ZoomTest, AClickOnTheHudClonesNothing) {
  camObject->transform().SetEulerAngles({40, 0, 0});
  zoom->minZoom = zoom->maxZoom = 20;
  zoom->explosionTemplate = BoomTemplate();
  SceneObject* canvas = engine->CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  SceneObject* button = engine->CreateObject("Button", &canvas->transform());
  auto* r = button->AddComponent<UiRect>();
  r->size = {200, 100};  // around the centre of the screen
  button->AddComponent<Image>();
  button->AddComponent<Button>();
  SceneObject* panel = engine->CreateObject("Panel", &canvas->transform());
  auto* pr = panel->AddComponent<UiRect>();
  pr->anchorMin = pr->anchorMax = {0.1f, 0.5f};
  pr->size = {100, 100};
  panel->AddComponent<Image>();  // a plain panel, no control
  Frames(1);
  const Vec2 onButton{640, 360}, onPanel{128, 360};
  for (Vec2 p : {onButton, onPanel}) {
    Input::InjectMouseMove(p);
    Click();
    EXPECT_TRUE(Booms().empty()) << p.x << "," << p.y;
  }
  // The same points hit the ground once the HUD is gone.
  canvas->SetActive(false);
  for (Vec2 p : {onButton, onPanel}) {
    Input::InjectMouseMove(p);
    Click();
  }
  EXPECT_EQ(Booms().size(), 2u);
}

TEST_F(ZoomTest, WithoutATargetNothingHappens) {
  zoom->target = {};
  zoom->minZoom = 5;
  zoom->maxZoom = 50;
  zoom->explosionTemplate = BoomTemplate();
  camObject->transform().SetPosition({1, 2, 3});
  camObject->transform().SetEulerAngles({10, 20, 0});
  PointAtCentre();
  Frames(1);
  Input::InjectScroll(5);
  Input::InjectMouseButton(1, true);
  Input::InjectMouseMove({700, 400});
  Frames(1);
  Click();
  EXPECT_FLOAT_EQ(zoom->currentZoom(), 10) << "the start step's zoom, never clamped";
  EXPECT_NEAR(zoom->currentYaw(), 20, 1e-3f);
  ExpectNear(camObject->transform().position(), {1, 2, 3}, 1e-6f, "not moved");
  EXPECT_TRUE(Booms().empty());

  // A target that goes away stops the camera where it is.
  zoom->target = &targetObject->transform();
  Frames(1);
  Vec3 at = camObject->transform().position();
  engine->Destroy(targetObject);
  Frames(2);
  Input::InjectScroll(-5);
  Frames(1);
  ExpectNear(camObject->transform().position(), at, 1e-6f, "target destroyed");
}

TEST_F(ZoomTest, TheBindingAimsAtEachSpawnedVehicle) {
  zoom->target = {};
  auto* binding = camObject->AddComponent<ZoomCameraBinding>();
  EXPECT_EQ(binding->zoom.get(), zoom) << "found on its own object";
  SceneObject* first = engine->CreateObject("Vehicle 1");
  SceneObject* second = engine->CreateObject("Vehicle 2");
  GameManager::OnPLayerSPawned.Raise(first);
  EXPECT_EQ(zoom->target.get(), &first->transform());
  GameManager::OnPLayerSPawned.Raise(nullptr);
  EXPECT_EQ(zoom->target.get(), &first->transform()) << "no vehicle, no change";
  binding->SetEnabled(false);
  GameManager::OnPLayerSPawned.Raise(second);
  EXPECT_EQ(zoom->target.get(), &first->transform()) << "unsubscribed while disabled";
  binding->SetEnabled(true);
  GameManager::OnPLayerSPawned.Raise(second);
  EXPECT_EQ(zoom->target.get(), &second->transform());
}

}  // namespace
