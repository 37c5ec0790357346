// The autopilot earns what it completes: every level of the catalogue on every landscape, set up
// as the menu sets it, driven by the route driver until the mission is complete. Each must finish
// with at least a quarter of its clock to spare, and an Air level's air time must come from
// flights off the ramps (the airborne state and its landing's bounces), not from a car lying on
// its roof or hopping about. The snow's box levels may take at most 1.3 times the green hills'.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/frontend/mission_catalogue.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay_fixture.h"
#include "game/vehicle/route_driver.h"
#include "game/vehicle/suv_state_pattern.h"

using namespace engine;

namespace {

const char* kLandscapes[] = {"Snow", "Green", "Desert"};

struct Case {
  int env;
  int level;  // 1..16
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s_%02d", kLandscapes[info.param.env], info.param.level);
  return buf;
}

struct Outcome {
  bool complete = false, failed = false;
  int frames = 0;
  float remaining = 0, airTime = 0, rampAirTime = 0;
};

struct AutopilotFixture : GameplayFixture {
  /// Sets the level up as the menu does and lets the route driver play it, frame by frame, until
  /// the mission is complete or three quarters of the clock are gone.
  Outcome Drive(Case c) {
    Outcome run;
    const catalogue::Mission& m = catalogue::kMissions[size_t(c.level - 1)];
    EXPECT_TRUE(catalogue::Apply(c.level - 1));
    LevelInfo::currentlevel = c.level;
    LevelInfo::levelTime = int(m.levelTime);
    StartLevel(c.env, int(m.type), 1);
    GameManager* gm = GameManager::Instance();
    EXPECT_TRUE(gm && gm->playerObj);
    if (!gm || !gm->playerObj) return run;
    auto* driver = gm->playerObj->GetComponent<RouteDriver>();
    auto* suv = gm->playerObj->GetComponent<SUVStatePattern>();
    EXPECT_TRUE(driver && suv);
    if (!driver || !suv) return run;
    driver->engaged = true;
    const int lastFrame = int(0.75f * m.levelTime * 60.0f);
    while (!gm->missionCondition && run.frames < lastFrame) {
      engine->RunFrame();
      ++run.frames;
    }
    run.complete = gm->missionCondition;
    run.failed = gm->failCondition;
    run.remaining = gm->remainingTime();
    run.airTime = suv->airTime;
    run.rampAirTime = suv->rampAirTime;
    std::printf("[autopilot] %s level %2d (%s): %s after %.1f s of %d s\n", kLandscapes[c.env], c.level, m.text,
                run.complete ? "complete" : "NOT complete", run.frames / 60.0f, int(m.levelTime));
    return run;
  }
};

struct Autopilot : AutopilotFixture, ::testing::WithParamInterface<Case> {};

TEST_P(Autopilot, CompletesWithAQuarterOfTheClockToSpare) {
  const Case c = GetParam();
  const catalogue::Mission& m = catalogue::kMissions[size_t(c.level - 1)];
  const Outcome run = Drive(c);
  EXPECT_TRUE(run.complete) << m.text << ": not complete with a quarter of " << m.levelTime << " s left";
  EXPECT_FALSE(run.failed);
  EXPECT_GE(run.remaining, 0.25f * m.levelTime);
  if (m.type == GameManager::MissionType::Air) {
    std::printf("[autopilot]   air %.1f s, of it off ramps %.1f s\n", run.airTime, run.rampAirTime);
    // The rest is real air too (hops over bumps at speed), but most of it must be ramp flights.
    EXPECT_GE(run.rampAirTime, 0.75f * run.airTime) << "air time from flights off the ramps";
  }
}

// The snow holds the tyres less, but a box level there must not drag on: at most 1.3 times the
// frames the same level takes on the green hills.
struct SnowBoxLevel : AutopilotFixture, ::testing::WithParamInterface<int> {};

TEST_P(SnowBoxLevel, TakesAtMost30PercentLongerThanOnTheGreenHills) {
  const int level = GetParam();
  const Outcome green = Drive({1, level});
  // A fresh engine for the second run, as each level of the game starts from the menu's.
  TearDown();
  SetUp();
  const Outcome snow = Drive({0, level});
  ASSERT_TRUE(green.complete && snow.complete);
  std::printf("[autopilot] level %d: snow / green = %.2f\n", level, double(snow.frames) / green.frames);
  EXPECT_LE(snow.frames, 1.3 * green.frames) << "snow " << snow.frames << " frames, green " << green.frames;
}

std::vector<int> BoxLevels() {
  std::vector<int> out;
  for (int level = 1; level <= catalogue::kLevels; ++level)
    if (catalogue::kMissions[size_t(level - 1)].type == GameManager::MissionType::Distruct) out.push_back(level);
  return out;
}

INSTANTIATE_TEST_SUITE_P(BoxLevels, SnowBoxLevel, ::testing::ValuesIn(BoxLevels()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Level_" + std::to_string(info.param);
                         });

std::vector<Case> AllCases() {
  std::vector<Case> out;
  for (int env = 0; env < 3; ++env)
    for (int level = 1; level <= catalogue::kLevels; ++level) out.push_back({env, level});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, Autopilot, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
