// The autopilot earns what it completes: every level of the catalogue on every landscape, set up
// as the menu sets it, driven by the route driver until the mission is complete. Each must finish
// with at least a quarter of its clock to spare, and an Air level's air time must come from
// flights off the ramps (the airborne state and its landing's bounces), not from a car lying on
// its roof or hopping about.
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

struct Autopilot : GameplayFixture, ::testing::WithParamInterface<Case> {};

TEST_P(Autopilot, CompletesWithAQuarterOfTheClockToSpare) {
  const Case c = GetParam();
  const catalogue::Mission& m = catalogue::kMissions[size_t(c.level - 1)];
  ASSERT_TRUE(catalogue::Apply(c.level - 1));
  LevelInfo::currentlevel = c.level;
  LevelInfo::levelTime = int(m.levelTime);
  StartLevel(c.env, int(m.type), 1);
  GameManager* gm = GameManager::Instance();
  ASSERT_TRUE(gm && gm->playerObj);
  auto* driver = gm->playerObj->GetComponent<RouteDriver>();
  auto* suv = gm->playerObj->GetComponent<SUVStatePattern>();
  ASSERT_TRUE(driver && suv);
  driver->engaged = true;
  // Frame by frame until the mission is complete, but no further than three quarters of the clock.
  const int lastFrame = int(0.75f * m.levelTime * 60.0f);
  int frame = 0;
  while (!gm->missionCondition && frame < lastFrame) {
    engine->RunFrame();
    ++frame;
  }
  std::printf("[autopilot] %s level %2d (%s): %s after %.1f s of %d s\n", kLandscapes[c.env], c.level, m.text,
              gm->missionCondition ? "complete" : "NOT complete", frame / 60.0f, int(m.levelTime));
  EXPECT_TRUE(gm->missionCondition) << m.text << ": not complete with a quarter of " << m.levelTime << " s left";
  EXPECT_FALSE(gm->failCondition);
  EXPECT_GE(gm->remainingTime(), 0.25f * m.levelTime);
  if (m.type == GameManager::MissionType::Air) {
    std::printf("[autopilot]   air %.1f s, of it off ramps %.1f s\n", suv->airTime, suv->rampAirTime);
    // The rest is real air too (hops over bumps at speed), but most of it must be ramp flights.
    EXPECT_GE(suv->rampAirTime, 0.75f * suv->airTime) << "air time from flights off the ramps";
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> out;
  for (int env = 0; env < 3; ++env)
    for (int level = 1; level <= catalogue::kLevels; ++level) out.push_back({env, level});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, Autopilot, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
