// The boost flame: shown only while the nitro is held, soft additive particles leaving the exhaust
// backwards, not up through the car.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/particle_system.h"
#include "game/gameplay_fixture.h"
#include "game/vehicle/vehicle_lights.h"

using namespace engine;

namespace {

struct BoostFlameTest : GameplayFixture {
  void TearDown() override {
    Input::InjectKey("LeftShift", false);
    GameplayFixture::TearDown();
  }
};

TEST_F(BoostFlameTest, FlamesLeaveTheExhaustBackwardsOnlyWhileBoosting) {
  StartLevel(1, 0);
  auto* lights = engine->FindObjectOfType<VehicleLights>();
  ASSERT_TRUE(lights);
  SceneObject& car = lights->object();
  ASSERT_GE(car.childCount(), 2u);
  SceneObject* boost = car.child(1);
  ASSERT_EQ(boost->name, "Boost");
  EXPECT_FALSE(boost->activeSelf());

  Input::InjectKey("LeftShift", true);
  Frames(20);
  ASSERT_TRUE(boost->activeSelf());
  std::vector<ParticleSystem*> flames;
  for (SceneObject* o : {boost, boost->childCount() ? boost->child(0) : nullptr})
    if (o && o->GetComponent<ParticleSystem>()) flames.push_back(o->GetComponent<ParticleSystem>());
  ASSERT_EQ(flames.size(), 2u) << "an outer flame and a hot core";
  Vec3 back = -car.transform().forward();
  for (ParticleSystem* f : flames) {
    EXPECT_TRUE(f->additive);
    EXPECT_GT(f->particleCount(), 0);
    // The cone emits along its local up; that must point out of the car's rear.
    Vec3 out = f->object().transform().up();
    EXPECT_GT(glm::dot(out, back), 0.9f) << f->object().name;
  }

  Input::InjectKey("LeftShift", false);
  Frames(2);
  EXPECT_FALSE(boost->activeSelf());
}

}  // namespace
