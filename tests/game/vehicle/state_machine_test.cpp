#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/input/input.h"
#include "engine/physics/wheel_collider.h"

#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/pref_store.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/landscape.h"
#include "game/gameplay_fixture.h"
#include "game/vehicle/suv_state_pattern.h"
#include "vantor/car_controller.h"
#include "vantor/wheel.h"

using namespace engine;

namespace {

struct VehicleTest : GameplayFixture {
  SUVStatePattern* suv = nullptr;
  vantor::VantorCarControllerV2* car = nullptr;
  void Start(int env, GameManager::MissionType mission) {
    StartLevel(env, int(mission));
    ASSERT_TRUE(GameManager::Instance());
    SceneObject* player = GameManager::Instance()->playerObj.get();
    ASSERT_TRUE(player);
    suv = player->GetComponent<SUVStatePattern>();
    car = player->GetComponent<vantor::VantorCarControllerV2>();
    ASSERT_TRUE(suv && car);
  }
  // With the controller off, speed keeps the value written here.
  void HoldSpeed(float kmh) {
    car->SetEnabled(false);
    car->speed = kmh;
  }
};

TEST_F(VehicleTest, SpawnsOnTheGroundOfEachLandscape) {
  for (int env = 0; env < 3; ++env) {
    Start(env, GameManager::MissionType::Travel);
    Vec3 p = suv->transform().position();
    EXPECT_NEAR(p.x, 384, 1) << env;
    // Against the landscape's own ground: each lays its straight at its own height.
    float ground = landscape::Make(landscape::Kind(env))->HeightAt(p.x, p.z);
    EXPECT_GT(p.y - ground, 0.4f) << "above the ground, not sunk into it";
    EXPECT_LT(p.y - ground, 1.5f) << "standing on it, not dropped from above";
    EXPECT_TRUE(suv->grounded);
    EXPECT_STREQ(suv->stateName(), "Normal");
    Vec3 up = suv->transform().up();
    EXPECT_GT(up.y, 0.98f) << "standing level";
  }
}

TEST_F(VehicleTest, FastStateAboveOneHundredStrictly) {
  Start(2, GameManager::MissionType::Speed);
  HoldSpeed(100);
  Frames(2);
  EXPECT_STREQ(suv->stateName(), "Normal") << "exactly 100 stays";
  HoldSpeed(100.5f);
  Frames(1);
  EXPECT_STREQ(suv->stateName(), "Super");
  EXPECT_TRUE(suv->speedParticle->isPlaying());
  HoldSpeed(100);
  Frames(30);
  EXPECT_STREQ(suv->stateName(), "Super") << "exactly 100 stays fast too";
  EXPECT_NEAR(suv->speedTime, 0.5f, 0.05f);
  HoldSpeed(99.5f);
  Frames(1);
  EXPECT_STREQ(suv->stateName(), "Normal");
  EXPECT_FLOAT_EQ(suv->speedTime, 0) << "falling below 100 while fast resets the speed time";
  EXPECT_FALSE(suv->speedParticle->isPlaying());
}

TEST_F(VehicleTest, SpeedTimeSurvivesAFlightAndLandingPaysFifty) {
  Start(0, GameManager::MissionType::Speed);
  HoldSpeed(120);
  Frames(60);
  float kept = suv->speedTime;
  EXPECT_NEAR(kept, 1.0f, 0.05f);
  // As a jump trigger would: controller off, no angular drag, then the airborne state.
  suv->grounded = false;
  suv->ToAirBorn();
  EXPECT_STREQ(suv->stateName(), "AirBorn");
  int before = Prefs::GetInt("Earning");
  suv->grounded = true;  // the wheels touch down
  car->speed = 90;
  Frames(1);
  EXPECT_STREQ(suv->stateName(), "Normal");
  EXPECT_EQ(Prefs::GetInt("Earning"), before + 50);
  EXPECT_TRUE(car->enabled()) << "landing gives the drive back";
  EXPECT_FLOAT_EQ(suv->speedTime, kept) << "a landing below 100 keeps the speed time";
}

TEST_F(VehicleTest, RealFlightLandsOnTheTerrain) {
  Start(1, GameManager::MissionType::Air);
  RigidBody* body = suv->CarRigidbody.get();
  ASSERT_TRUE(body);
  body->transform().SetPosition(body->transform().position() + Vec3(0, 4, 0));
  body->SetVelocity({0, 3, 12});
  car->SetEnabled(false);
  body->SetAngularDrag(0);
  float liftedTo = body->transform().position().y;
  Frames(3);  // the wheels report that they left the ground
  EXPECT_GT(body->transform().position().y, liftedTo - 0.5f) << "the body was moved up";
  EXPECT_FALSE(suv->grounded);
  suv->ToAirBorn();
  int before = Prefs::GetInt("Earning");
  Frames(10);
  EXPECT_STREQ(suv->stateName(), "AirBorn");
  EXPECT_GT(suv->airTime, 0.1f);
  Frames(240);
  EXPECT_STREQ(suv->stateName(), "Normal");
  EXPECT_EQ(Prefs::GetInt("Earning"), before + 50);
  EXPECT_GT(suv->airTime, 0.4f);
  EXPECT_LT(suv->airTime, 3.0f);
}

// The free camera holds the clock; a car thrown about by explosions meanwhile earns nothing.
TEST_F(VehicleTest, NothingCountsWhileTheClockIsHeld) {
  Start(1, GameManager::MissionType::Air);
  RigidBody* body = suv->CarRigidbody.get();
  ASSERT_TRUE(body);
  auto throwUp = [&] {
    body->transform().SetPosition(body->transform().position() + Vec3(0, 6, 0));
    body->SetVelocity({0, 4, 0});
  };
  GameManager::Instance()->clockHeld = true;
  float air = suv->airTime;  // the drop onto the ground at the start
  throwUp();
  Frames(30);
  EXPECT_FALSE(suv->grounded);
  EXPECT_EQ(suv->airTime, air) << "in the air while the clock is held";
  Frames(240);  // down again
  GameManager::Instance()->clockHeld = false;
  throwUp();
  Frames(30);
  EXPECT_GT(suv->airTime, air + 0.3f) << "counts again once the clock runs";

  Start(1, GameManager::MissionType::Travel);
  GameManager::Instance()->clockHeld = true;
  suv->driftValue = 50;
  body = suv->CarRigidbody.get();
  float travelled = suv->distanceTraveled;  // settling at the start
  body->SetVelocity(body->transform().forward() * 15.0f);
  Frames(60);
  EXPECT_EQ(suv->distanceTraveled, travelled);
  EXPECT_EQ(suv->driftValue, 50.0f) << "the drift meter holds too";
  GameManager::Instance()->clockHeld = false;
  Vec3 from = body->transform().position();
  body->SetVelocity(body->transform().forward() * 15.0f);
  Frames(30);
  float moved = glm::length(body->transform().position() - from);
  EXPECT_GT(moved, 1.0f);
  EXPECT_NEAR(suv->distanceTraveled - travelled, moved, 0.5f) << "only what it moved after the hold";
}

TEST_F(VehicleTest, DriftLevelsRiseAtNinetyNineAndFallBelowOne) {
  Start(2, GameManager::MissionType::Drift);
  EXPECT_TRUE(GameManager::Instance()->DrifSlider->object().activeSelf()) << "the drift meter shows in Drift";
  suv->driftValue = 99;
  suv->UpdateDriftCount();
  EXPECT_EQ(suv->driftCount, 1);
  EXPECT_FLOAT_EQ(suv->driftValue, 2);
  EXPECT_EQ(GameManager::Instance()->DriftCountText->text, "1");
  suv->driftValue = 1;
  suv->UpdateDriftCount();
  EXPECT_EQ(suv->driftCount, 1) << "exactly 1 lowers nothing";
  suv->driftValue = 0.5f;
  suv->UpdateDriftCount();
  EXPECT_EQ(suv->driftCount, 0);
  EXPECT_FLOAT_EQ(suv->driftValue, 96);
  suv->driftValue = 0;
  suv->UpdateDriftCount();
  EXPECT_EQ(suv->driftCount, 0) << "no negative level";
}

TEST_F(VehicleTest, SlidingFillsTheDriftMeterOnlyWithASkidMarkDrawer) {
  auto slide = [&] {
    RigidBody* body = suv->CarRigidbody.get();
    float peak = 0;
    for (int i = 0; i < 40; ++i) {
      body->SetVelocity(suv->transform().right() * 8.0f);
      Frames(1);
      peak = std::max(peak, suv->driftValue);
    }
    return peak;
  };
  Start(2, GameManager::MissionType::Drift);
  EXPECT_GT(slide(), 3.0f);

  // The same slide without the scene's skid-mark drawer feeds nothing.
  LevelInfo::envType = 2;
  std::string err;
  ASSERT_TRUE(engine->LoadSceneNow(2, &err)) << err;
  engine->DestroyImmediate(engine->FindByPath("Skidmarks"));
  Frames(60);
  suv = GameManager::Instance()->playerObj->GetComponent<SUVStatePattern>();
  EXPECT_FLOAT_EQ(slide(), 0.0f);
  EXPECT_EQ(suv->driftCount, 0);
}

}  // namespace

namespace {

// Upside down (or on its side) just above the ground, at rest, as after a bad landing.
void Overturn(Transform& t, RigidBody& body, float rollRadians) {
  t.SetPositionAndRotation(t.position() + Vec3(0, 1.5f, 0),
                           glm::angleAxis(0.6f, Vec3(0, 1, 0)) * glm::angleAxis(rollRadians, Vec3(0, 0, 1)));
  body.SetVelocity(Vec3(0));
  body.SetAngularVelocity(Vec3(0));
}

float Yaw(const Transform& t) { return std::atan2(t.forward().x, t.forward().z); }

TEST_F(VehicleTest, AnOverturnedCarAtRestIsRightedAfterThreeSecondsEarningNothing) {
  struct Case {
    const char* what;
    GameManager::MissionType mission;
    bool airborne;  // came down on its roof from a ramp flight, still in the airborne state
  };
  // (Dropped on its side the car's low centre of mass rolls it back onto its wheels by itself.)
  for (const Case& c : {Case{"flight ending on the roof", GameManager::MissionType::Travel, true},
                        Case{"roof in an Air level", GameManager::MissionType::Air, false}}) {
    SCOPED_TRACE(c.what);
    Start(1, c.mission);
    RigidBody* body = suv->CarRigidbody.get();
    Transform& t = body->transform();
    Overturn(t, *body, 3.14159f);
    float yaw = Yaw(t);
    if (c.airborne) {
      Frames(3);  // the wheels report that they left the ground
      car->SetEnabled(false);
      suv->grounded = false;
      suv->ToAirBorn();
    }
    // Falls the last bit and comes to rest.
    Frames(40);
    for (int i = 0; i < 240 && suv->restingOverturned() < 0.1f; ++i) engine->RunFrame();
    ASSERT_GT(suv->restingOverturned(), 0) << "lies at rest overturned";
    Vec3 lying = t.position();
    int earning = Prefs::GetInt("Earning");
    float air = suv->airTime;
    EXPECT_STREQ(suv->stateName(), c.airborne ? "AirBorn" : "Normal");
    Frames(int(60 * (SUVStatePattern::kRestSeconds - suv->restingOverturned() - 0.15f)));
    EXPECT_LT(t.up().y, 0.5f) << "not righted before three seconds at rest";
    Frames(18);
    EXPECT_GT(t.up().y, 0.98f) << "back on its wheels";
    EXPECT_NEAR(t.position().x, lying.x, 0.3f) << "where it lay";
    EXPECT_NEAR(t.position().z, lying.z, 0.3f);
    EXPECT_NEAR(Yaw(t), yaw, 0.05f) << "facing its way";
    Frames(60);
    EXPECT_STREQ(suv->stateName(), "Normal");
    EXPECT_TRUE(car->enabled()) << "the drive is back";
    EXPECT_EQ(Prefs::GetInt("Earning"), earning) << "a reset pays no landing";
    EXPECT_FLOAT_EQ(suv->airTime, air) << "lying there and being set down count no air time";
  }
}

// R, the gamepad's north button and the HUD button right the car at once, at most once per 3 s,
// and a reset of a moving car changes none of the mission's figures.
TEST_F(VehicleTest, ThePlayerResetsTheCarAtOnceButNotTwiceWithinThreeSeconds) {
  struct Case {
    const char* what;
    std::function<void()> ask;
  };
  const Case cases[] = {
      {"R", [] { Input::InjectKey("R", true); }},
      {"gamepad north", [] { Input::InjectKey("GamepadNorth", true); }},
      {"HUD button", [this] { ASSERT_TRUE(engine->CallOperation(*GameManager::Instance(), "ResetCar", {})); }},
  };
  auto release = [] {
    Input::InjectKey("R", false);
    Input::InjectKey("GamepadNorth", false);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(0, GameManager::MissionType::Travel);
    RigidBody* body = suv->CarRigidbody.get();
    Transform& t = body->transform();
    Overturn(t, *body, 1.75f);
    Frames(30);
    float travelled = suv->distanceTraveled;
    c.ask();
    Frames(1);
    release();
    EXPECT_GT(t.up().y, 0.98f) << "righted at once";
    Frames(30);
    EXPECT_NEAR(suv->distanceTraveled, travelled, 0.3f) << "the lift is no distance";
    Overturn(t, *body, 3.14159f);
    Frames(60);
    c.ask();
    Frames(1);
    release();
    EXPECT_LT(t.up().y, 0.5f) << "a second reset within 3 s is refused";
    Frames(int(60 * SUVStatePattern::kResetInterval));
    c.ask();
    Frames(1);
    release();
    EXPECT_GT(t.up().y, 0.98f) << "allowed again after 3 s";
  }
}

// Air time counts only while no wheel and no part of the body touches anything.
TEST_F(VehicleTest, AirTimeCountsOnlyReallyInTheAir) {
  Start(0, GameManager::MissionType::Air);
  RigidBody* body = suv->CarRigidbody.get();
  Transform& t = body->transform();
  Frames(30);
  float air = suv->airTime;
  // Standing on its wheels while the last wheel to report says "off the ground" (a wheel
  // hanging over a bump): no air time.
  suv->grounded = false;
  suv->UpdateAirTime();
  EXPECT_FLOAT_EQ(suv->airTime, air) << "resting with a wheel off the ground";
  // On its roof: no wheel touches, the body does.
  Overturn(t, *body, 3.14159f);
  Frames(40);
  air = suv->airTime;
  Frames(90);
  EXPECT_FALSE(suv->grounded) << "the wheels alone say airborne";
  EXPECT_FALSE(suv->InTheAir());
  EXPECT_FLOAT_EQ(suv->airTime, air) << "lying on its roof";
  // A real flight still counts, and one off a ramp (the airborne state) counts as ramp air.
  suv->ResetCar();
  Frames(200);
  air = suv->airTime;
  t.SetPosition(t.position() + Vec3(0, 6, 0));
  body->SetVelocity({0, 2, 0});
  Frames(2);
  car->SetEnabled(false);
  suv->ToAirBorn();
  Frames(30);
  EXPECT_TRUE(suv->InTheAir());
  EXPECT_GT(suv->airTime, air + 0.4f);
  Frames(240);  // down again: the whole flight, its landing's bounces too, counts as off a ramp
  EXPECT_NEAR(suv->rampAirTime, suv->airTime - air, 0.05f);
}

}  // namespace
