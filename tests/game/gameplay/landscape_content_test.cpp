#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/core/layers.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/landscape.h"
#include "game/gameplay_fixture.h"
#include "game/vehicle/jump_trigger.h"

using namespace engine;

namespace {

const char* kNames[] = {"Snow", "Green", "Desert"};

struct ContentTest : GameplayFixture {};

// The scene names only where props stand; when a landscape is switched on each prop's foot must
// sit on the ground the game actually builds.
TEST_F(ContentTest, PropsStandOnTheGroundAndCanBeHit) {
  for (int env = 0; env < 3; ++env) {
    StartLevel(env, 0, 1);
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
  for (int env = 0; env < 3; ++env) {
    StartLevel(env, 0, 1);
    std::string root = kNames[env];
    auto terrain = landscape::Make(landscape::Kind(env));
    SceneObject* ramps = engine->FindByPath(root + "/Ramps");
    ASSERT_TRUE(ramps);
    EXPECT_GE(ramps->childCount(), 4u);
    for (size_t i = 0; i < ramps->childCount(); ++i) {
      Vec3 foot = ramps->child(i)->transform().position();
      EXPECT_NEAR(foot.y, terrain->HeightAt(foot.x, foot.z), 0.05f) << root << "/" << ramps->child(i)->name;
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

// Every ramp on every landscape can be driven at and landed from: a level run-up to its foot, and
// beyond its lip ground that lies below the lip with nothing standing in the way.
TEST_F(ContentTest, RampsHaveALevelRunUpAndAClearLanding) {
  for (int env = 0; env < 3; ++env) {
    StartLevel(env, 0, 1);
    std::string root = kNames[env];
    auto terrain = landscape::Make(landscape::Kind(env));
    SceneObject* ramps = engine->FindByPath(root + "/Ramps");
    SceneObject* props = engine->FindByPath(root + "/Props");
    ASSERT_TRUE(ramps && props) << root;
    for (size_t i = 0; i < ramps->childCount(); ++i) {
      SceneObject* ramp = ramps->child(i);
      SCOPED_TRACE(root + "/" + ramp->name);
      Transform* trigger = ramp->transform().Find("Jump Trigger");
      Transform* support = ramp->transform().Find("Support");
      ASSERT_TRUE(trigger && support);
      Vec3 fwd = trigger->forward();
      fwd = glm::normalize(Vec3(fwd.x, 0, fwd.z));
      const Vec3 foot = ramp->transform().position();
      // The support block stands under the lip, as tall as the ramp rises.
      const float lipY = foot.y + support->localScale().y;
      const float lipAlong = glm::dot(support->position() - foot, fwd) + 0.6f;
      const float halfWidth = support->localScale().x / 2 + 3;
      float last = foot.y;
      for (float d = 2; d <= 30; d += 2) {
        Vec3 p = foot - fwd * d;
        float h = terrain->HeightAt(p.x, p.z);
        EXPECT_LT(std::abs(h - last), 2 * std::tan(6 * kDegToRad)) << "run-up steeper than 6 degrees " << d << " m out";
        EXPECT_LT(std::abs(h - foot.y), 1.0f) << "run-up " << d << " m out";
        last = h;
      }
      for (float d = lipAlong + 2; d <= lipAlong + 45; d += 2) {
        Vec3 p = foot + fwd * d;
        EXPECT_LT(terrain->HeightAt(p.x, p.z), lipY - 0.5f) << "ground rises to the lip " << d << " m on";
      }
      for (size_t k = 0; k < props->childCount(); ++k) {
        Vec3 at = props->child(k)->transform().position() - foot;
        float along = glm::dot(at, fwd), across = std::abs(glm::dot(at, glm::cross(Vec3(0, 1, 0), fwd)));
        EXPECT_FALSE(along > -30 && along < lipAlong + 45 && across < halfWidth)
            << props->child(k)->name << " stands in the ramp's way";
      }
    }
  }
}

// The spawn and the autopilot's route points are placed on the ground the game builds, like the
// props: the car starts standing on the straight, neither inside the ground nor dropping onto it.
TEST_F(ContentTest, TheSpawnAndEveryRoutePointSitOnTheGround) {
  for (int env = 0; env < 3; ++env) {
    StartLevel(env, int(GameManager::MissionType::Travel), 1);  // the first frame switches it on
    std::string root = kNames[env];
    auto terrain = landscape::Make(landscape::Kind(env));
    SceneObject* spawn = engine->FindByPath(root + "/Spawn");
    ASSERT_TRUE(spawn) << root;
    Vec3 s = spawn->transform().position();
    EXPECT_NEAR(s.y - terrain->HeightAt(s.x, s.z), 0.9f, 0.01f) << root;
    SceneObject* routes = engine->FindByPath(root + "/Routes");
    ASSERT_TRUE(routes) << root;
    ASSERT_EQ(routes->childCount(), 5u) << root << ": one route per mission type";
    for (size_t r = 0; r < routes->childCount(); ++r) {
      SceneObject* route = routes->child(r);
      ASSERT_GE(route->childCount(), 3u) << root << "/" << route->name;
      for (size_t i = 0; i < route->childCount(); ++i) {
        Vec3 p = route->child(i)->transform().position();
        EXPECT_NEAR(p.y - terrain->HeightAt(p.x, p.z), 0.5f, 0.01f) << root << "/" << route->name << " " << i;
      }
    }
    SceneObject* car = GameManager::Instance()->playerObj.get();
    ASSERT_TRUE(car) << root;
    EXPECT_NEAR(car->transform().position().y, s.y, 0.01f) << root << ": made at the spawn a frame ago";
    Frames(30);
    int grounded = 0;
    for (WheelCollider* w : car->GetComponentsInChildren<WheelCollider>()) grounded += w->isGrounded();
    EXPECT_EQ(grounded, 4) << root;
    // The springs take the weight: it sinks a little from where it was put, and no more.
    Vec3 settled = car->transform().position();
    EXPECT_LT(s.y - settled.y, 0.5f) << root;
    EXPECT_GT(settled.y - terrain->HeightAt(settled.x, settled.z), 0.4f) << root;
  }
}

// Rocks are world scenery: an explosion on one side of a rock does not push a crate sheltered
// behind it, while a crate as far away in the open is thrown.
TEST_F(ContentTest, RocksShieldWhatLiesBehindThemFromAnExplosionsPush) {
  StartLevel(1, 0, 1);
  auto explosion = Assets::Load<Template>("templates/effects/explosion.json");
  ASSERT_TRUE(explosion);
  SceneObject* rock = nullptr;
  for (SceneObject* r : engine->FindAllWithTag("Rock"))
    if (r->activeInHierarchy() && (!rock || r->transform().lossyScale().x > rock->transform().lossyScale().x)) rock = r;
  ASSERT_TRUE(rock);
  EXPECT_EQ(Layers::LayerToName(rock->layer()), "Environment/World");
  auto terrain = landscape::Make(landscape::Kind::Green);
  auto ground = [&](float x, float z) { return Vec3(x, terrain->HeightAt(x, z), z); };
  Vec3 c = rock->transform().position();
  float r = 0.5f * std::max(rock->transform().lossyScale().x, rock->transform().lossyScale().z);
  Vec3 blast = ground(c.x - r - 1.5f, c.z);
  float away = 2 * r + 2.5f;  // the sheltered crate stands just past the rock's far side
  auto crate = [&](Vec3 at) {
    SceneObject* o = engine->CreateObject("Crate");
    o->SetLayer(Layers::NameToLayer("Props"));
    o->transform().SetPosition(at + Vec3(0, 0.6f, 0));
    o->AddComponent<BoxCollider>();
    o->AddComponent<RigidBody>()->SetMass(200);
    return o->GetComponent<RigidBody>();
  };
  RigidBody* sheltered = crate(ground(blast.x + away, blast.z));
  RigidBody* open = crate(ground(blast.x, blast.z - away));
  Frames(60);  // both settle on the ground
  Vec3 before[2] = {sheltered->position(), open->position()};
  engine->Instantiate(*explosion, blast, Quat(1, 0, 0, 0));
  Frames(30);
  float moved[2] = {glm::length(sheltered->position() - before[0]), glm::length(open->position() - before[1])};
  EXPECT_LT(moved[0], 0.05f) << "a rock of radius " << r << " stood between";
  EXPECT_GT(moved[1], 0.5f) << "nothing stood between, " << away << " m away";
}
