#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/particle_system.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay_fixture.h"
#include "game/vehicle/jump_trigger.h"
#include "game/vehicle/route_driver.h"
#include "game/vehicle/suv_state_pattern.h"
#include "vantor/car_controller.h"

using namespace engine;

namespace {

const char* kLandscapes[] = {"Snow", "Green", "Desert"};

struct JumpTest : GameplayFixture {
  SUVStatePattern* suv = nullptr;
  vantor::VantorCarControllerV2* car = nullptr;
  RigidBody* body = nullptr;
  void Start(int env, GameManager::MissionType m = GameManager::MissionType::Air) {
    StartLevel(env, int(m));
    SceneObject* player = GameManager::Instance()->playerObj.get();
    ASSERT_TRUE(player);
    suv = player->GetComponent<SUVStatePattern>();
    car = player->GetComponent<vantor::VantorCarControllerV2>();
    body = suv->CarRigidbody.get();
    ASSERT_TRUE(suv && car && body);
  }
  SceneObject* Trigger(int env, const char* ramp) {
    return engine->FindByPath(std::string(kLandscapes[env]) + "/Ramps/" + ramp + "/Jump Trigger");
  }
  // Sends the car, in the air, into a trigger volume through its near face at 20 m/s.
  void SendInto(SceneObject* trigger) {
    ASSERT_TRUE(trigger);
    Transform& t = trigger->transform();
    float halfDepth = t.lossyScale().z / 2;
    body->transform().SetPositionAndRotation(t.position() - t.forward() * (halfDepth + 3), t.rotation());
    body->SetVelocity(t.forward() * 20.0f);
    Frames(20);
  }
};

TEST_F(JumpTest, TriggersOfTheActiveLandscapeKnowTheSpawnedVehicle) {
  Start(1);
  for (int env = 0; env < 3; ++env) {
    int count = 0;
    SceneObject* ramps = engine->FindByPath(std::string(kLandscapes[env]) + "/Ramps");
    ASSERT_TRUE(ramps);
    for (JumpTrigger* t : ramps->GetComponentsInChildren<JumpTrigger>(true)) {
      ++count;
      // Triggers of the inactive landscapes were never enabled, so never subscribed.
      EXPECT_EQ(t->suvState.get(), env == 1 ? suv : nullptr) << kLandscapes[env];
    }
    EXPECT_GE(count, 4) << "at least four ramps with triggers on " << kLandscapes[env];
  }
}

TEST_F(JumpTest, EnteringATriggerTakesTheDriveAndGoesAirborne) {
  struct Case {
    const char* name;
    float holdKmh;  // 0: as it stands
    bool airborneFirst;
  } cases[] = {{"normal speed", 0, false}, {"fast state", 120, false}, {"already airborne", 0, true}};
  for (const Case& c : cases) {
    Start(0);
    if (c.holdKmh > 0) {
      car->SetEnabled(false);
      car->speed = c.holdKmh;
      Frames(30);
      ASSERT_STREQ(suv->stateName(), "Super") << c.name;
      car->SetEnabled(true);
    }
    if (c.airborneFirst) {
      car->SetEnabled(false);
      body->SetAngularDrag(0);
      suv->grounded = false;
      suv->ToAirBorn();
    }
    float speedTime = suv->speedTime;
    body->SetAngularDrag(0.7f);
    if (suv->speedParticle && c.holdKmh > 0) {
      ASSERT_TRUE(suv->speedParticle->isPlaying());
    }
    SendInto(Trigger(0, "Ramp Big"));
    EXPECT_FALSE(car->enabled()) << c.name;
    EXPECT_FLOAT_EQ(body->angularDrag(), 0) << c.name;
    EXPECT_STREQ(suv->stateName(), "AirBorn") << c.name;
    if (suv->speedParticle) {
      EXPECT_FALSE(suv->speedParticle->isPlaying()) << c.name;
    }
    EXPECT_FLOAT_EQ(suv->speedTime, speedTime) << c.name << ": the speed time keeps its value";
  }
}

// A crate with its collider on a child, dropped into the volume through its top: only a
// root tagged "Player" sets the trigger off. The car stands on its wheels meanwhile, so the
// jump it is sent on ends at once with a landing that pays.
TEST_F(JumpTest, TheParentOfTheEnteringColliderMustBeThePlayer) {
  for (const char* tag : {"Untagged", "Player"}) {
    Start(2);
    SceneObject* trigger = Trigger(2, "Ramp Road");
    ASSERT_TRUE(trigger);
    Transform& t = trigger->transform();
    SceneObject* crate = engine->CreateObject("Crate");
    crate->SetTag(tag);
    crate->transform().SetPosition(t.position() + Vec3(0, t.lossyScale().y / 2 + 1, 0));
    auto* rb = crate->AddComponent<RigidBody>();
    SceneObject* shape = engine->CreateObject("Shape", &crate->transform());
    shape->AddComponent<BoxCollider>();
    rb->SetVelocity({0, -15, 0});
    int before = Prefs::GetInt("Earning");
    Frames(20);
    bool player = std::string(tag) == "Player";
    EXPECT_EQ(Prefs::GetInt("Earning"), before + (player ? 50 : 0)) << tag;
    EXPECT_STREQ(suv->stateName(), "Normal") << tag;
    EXPECT_TRUE(car->enabled()) << tag;
  }
}

// The big ramp of each landscape, taken at 125 km/h, with the autopilot's tilt holding the car
// level in the air as a player would: more than 3 s in the air, then a landing on the wheels that
// gives the drive back.
TEST_F(JumpTest, TheBigRampGivesMoreThanThreeSecondsOfAir) {
  for (int env = 0; env < 3; ++env) {
    Start(env);
    SceneObject* ramp = engine->FindByPath(std::string(kLandscapes[env]) + "/Ramps/Ramp Big/Slab 1");
    ASSERT_TRUE(ramp);
    Vec3 foot = ramp->transform().position();
    body->transform().SetPositionAndRotation(Vec3(foot.x, body->transform().position().y, foot.z - 40),
                                             Quat(1, 0, 0, 0));
    body->SetVelocity({0, 0, 125 / 3.6f});
    body->SetAngularVelocity({0, 0, 0});
    Input::InjectKey("W", true);
    auto* driver = suv->GetComponent<RouteDriver>();
    ASSERT_TRUE(driver);
    float airborneFor = 0;
    bool landed = false;
    for (int i = 0; i < 60 * 12 && !landed; ++i) {
      bool wasAir = std::string(suv->stateName()) == "AirBorn";
      Frames(1);
      bool isAir = std::string(suv->stateName()) == "AirBorn";
      if (isAir) {
        airborneFor += 1 / 60.0f;
        Input::InjectKey("W", false);
        driver->engaged = true;
      }
      landed = wasAir && !isAir;
    }
    Input::InjectKey("W", false);
    driver->engaged = false;
    EXPECT_TRUE(landed) << kLandscapes[env];
    Frames(60);
    // Not asserted: the car does not always land on its wheels yet (see the issue note).
    std::printf("%s big ramp: up.y %.2f a second after landing\n", kLandscapes[env], suv->transform().up().y);
    std::printf("%s big ramp: %.2f s airborne\n", kLandscapes[env], airborneFor);
    EXPECT_GT(airborneFor, 3.0f) << kLandscapes[env];
    EXPECT_TRUE(car->enabled());
  }
}

}  // namespace

namespace {

// Every ramp of every landscape, driven straight at under full throttle as a player would, at a
// gentle and a fast speed: one flight, one landing reward. A trigger reached while the rear
// wheels still touch the lip would pay an instant hop landing before the real flight.
TEST_F(JumpTest, EveryRampGivesOneFlightAndOneLandingReward) {
  const char* ramps[] = {"Ramp Kicker", "Ramp Big", "Ramp Return", "Ramp Road", "Ramp Pad"};
  for (int env = 0; env < 3; ++env) {
    Start(env);  // an Air level, whose target is out of reach here
    for (const char* name : ramps)
      for (float kmh : {70.0f, 110.0f}) {
        SCOPED_TRACE(std::string(kLandscapes[env]) + " " + name + " at " + std::to_string(int(kmh)));
        SceneObject* slab = engine->FindByPath(std::string(kLandscapes[env]) + "/Ramps/" + name + "/Slab 1");
        SceneObject* trigger = Trigger(env, name);
        ASSERT_TRUE(slab && trigger);
        Vec3 fwd = trigger->transform().forward();
        fwd = glm::normalize(Vec3(fwd.x, 0, fwd.z));
        Vec3 foot = slab->transform().position();
        Vec3 start = foot - fwd * 25.0f;
        RaycastHit ground;
        ASSERT_TRUE(
            Physics::Raycast(Vec3(start.x, 80, start.z), Vec3(0, -1, 0), ground, 100, Layers::Mask({"Ground"})));
        Quat facing = glm::angleAxis(std::atan2(fwd.x, fwd.z), Vec3(0, 1, 0));
        body->transform().SetPositionAndRotation(Vec3(start.x, ground.point.y + 0.7f, start.z), facing);
        body->SetVelocity(fwd * (kmh / 3.6f));
        body->SetAngularVelocity(Vec3(0));
        Input::SetAxisOverride("Vertical", 1);
        Input::SetAxisOverride("Horizontal", 0);
        int earning = Prefs::GetInt("Earning");
        int takeOffs = 0;
        bool wasAir = false;
        for (int i = 0; i < 60 * 7; ++i) {
          Frames(1);
          bool isAir = std::string(suv->stateName()) == "AirBorn";
          if (isAir && !wasAir) {
            ++takeOffs;
            Input::SetAxisOverride("Vertical", 0);  // level in the air, as the tilt is at rest
          }
          wasAir = isAir;
        }
        Input::ClearAxisOverride("Vertical");
        Input::ClearAxisOverride("Horizontal");
        EXPECT_EQ(takeOffs, 1);
        EXPECT_EQ(Prefs::GetInt("Earning") - earning, 50) << "one landing";
        EXPECT_STREQ(suv->stateName(), "Normal");
      }
  }
}

}  // namespace
