#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/landscape.h"
#include "game/gameplay_fixture.h"
#include "game/vehicle/jump_trigger.h"

using namespace engine;

namespace {

const char* kNames[] = {"Snow", "Green", "Desert"};

struct ContentTest : GameplayFixture {};

// The scene generator places props with its own copy of the terrain's height function; every
// prop's foot must sit on the ground the game actually builds.
TEST_F(ContentTest, PropsStandOnTheGroundAndCanBeHit) {
  StartLevel(0, 0, 1);
  for (int env = 0; env < 3; ++env) {
    auto terrain = landscape::Make(landscape::Kind(env));
    SceneObject* props = engine->FindByPath(std::string(kNames[env]) + "/Props");
    ASSERT_TRUE(props) << kNames[env];
    ASSERT_GE(props->childCount(), 40u) << kNames[env];
    for (size_t i = 0; i < props->childCount(); ++i) {
      SceneObject* p = props->child(i);
      Vec3 at = p->transform().position();
      float ground = terrain->HeightAt(at.x, at.z);
      // Trees sink 0.2 m into the ground, rocks sit up to a quarter of their height above it.
      EXPECT_GT(at.y - ground, -0.35f) << kNames[env] << "/" << p->name;
      EXPECT_LT(at.y - ground, 1.2f) << kNames[env] << "/" << p->name;
      EXPECT_TRUE(p->GetComponent<Collider>()) << kNames[env] << "/" << p->name << " needs a collider";
    }
  }
}

TEST_F(ContentTest, RampsAnchorsAndBoundaryOfEveryLandscape) {
  StartLevel(0, 0, 1);
  for (int env = 0; env < 3; ++env) {
    std::string root = kNames[env];
    auto terrain = landscape::Make(landscape::Kind(env));
    SceneObject* ramps = engine->FindByPath(root + "/Ramps");
    ASSERT_TRUE(ramps);
    EXPECT_GE(ramps->childCount(), 4u);
    for (size_t i = 0; i < ramps->childCount(); ++i) {
      Transform* t = ramps->child(i)->transform().Find("Jump Trigger");
      ASSERT_TRUE(t) << root << "/" << ramps->child(i)->name;
      SceneObject* trigger = &t->object();
      EXPECT_TRUE(trigger->GetComponent<JumpTrigger>());
      Collider* c = trigger->GetComponent<Collider>();
      ASSERT_TRUE(c);
      EXPECT_TRUE(c->isTrigger());
      EXPECT_EQ(trigger->layer(), 2) << "wheels and ground probes do not see the volume";
    }
    SceneObject* boxes = engine->FindByPath(root + "/Boxes");
    ASSERT_TRUE(boxes);
    EXPECT_GE(boxes->childCount(), 8u);
    for (size_t i = 0; i < boxes->childCount(); ++i) {
      Vec3 a = boxes->child(i)->transform().position();
      // On flat, drivable ground: the box's bottom (0.75 below the anchor) on the terrain.
      EXPECT_NEAR(a.y - 0.75f, terrain->HeightAt(a.x, a.z), 0.05f) << root << " anchor " << i;
      Vec3 n = terrain->NormalAt(a.x, a.z);
      EXPECT_GT(n.y, 0.99f) << root << " anchor " << i;
    }
    SceneObject* walls = engine->FindByPath(root + "/Boundary");
    ASSERT_TRUE(walls);
    EXPECT_EQ(walls->childCount(), 4u);
  }
}

}  // namespace
