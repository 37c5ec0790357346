// A level drives the same whether it is the first one loaded in the engine or follows another:
// nothing the last level left behind (its fixed-step remainder, its bodies in the physics world,
// the vehicle's statics) may change how the next one's car moves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay_fixture.h"
#include "game/vehicle/route_driver.h"

using namespace engine;

namespace {

struct Sample {
  int frame;  // frame of the level in which the step ran
  Vec3 position;
  Quat rotation;
};

struct SameDrive : GameplayFixture {
  void TearDown() override {
    Input::ClearAxisOverride("Vertical");
    Input::ClearAxisOverride("Horizontal");
    GameplayFixture::TearDown();
  }

  /// Loads the gameplay scene for `env` and `mission` and records the car after each of its
  /// first `steps` physics steps, driven with fixed inputs (full throttle, a little right) or by
  /// the autopilot.
  std::vector<Sample> Drive(int env, int mission, int steps, bool autopilot = false) {
    std::vector<Sample> out;
    LevelInfo::envType = env;
    LevelInfo::levelType = mission;
    std::string err;
    EXPECT_TRUE(engine->LoadSceneNow(scenes::kGameplay, &err)) << err;
    auto* world = engine->system<PhysicsWorld>();
    Input::SetAxisOverride("Vertical", 1);
    Input::SetAxisOverride("Horizontal", 0.3f);
    bool engaged = false;
    for (int frame = 0; int(out.size()) < steps && frame < 10 * steps; ++frame) {
      int64_t before = world->stepCount();
      engine->RunFrame();
      GameManager* gm = GameManager::Instance();
      SceneObject* car = gm ? gm->playerObj.get() : nullptr;
      if (!car) continue;
      if (autopilot && !engaged)
        if (auto* driver = car->GetComponent<RouteDriver>()) driver->engaged = engaged = true;
      for (int64_t s = before; s < world->stepCount(); ++s)
        out.push_back({frame, car->transform().position(), car->transform().rotation()});
    }
    Input::ClearAxisOverride("Vertical");
    Input::ClearAxisOverride("Horizontal");
    return out;
  }

  static void ExpectSame(const std::vector<Sample>& fresh, const std::vector<Sample>& again, const char* after) {
    ASSERT_EQ(fresh.size(), again.size()) << after;
    for (size_t i = 0; i < fresh.size(); ++i) {
      // Bit for bit: the same inputs in the same frames give the same simulation.
      ASSERT_EQ(fresh[i].frame, again[i].frame) << "step " << i << " ran in another frame " << after;
      ASSERT_EQ(fresh[i].position, again[i].position) << "step " << i << " " << after;
      ASSERT_EQ(fresh[i].rotation, again[i].rotation) << "step " << i << " " << after;
    }
  }
};

// The snow's Travel level, driven with fixed inputs in a fresh engine and again after other scenes
// were loaded and left at moments that leave different fixed-step remainders behind.
TEST_F(SameDrive, FixedInputsAfterOtherScenes) {
  const std::vector<Sample> fresh = Drive(0, 0, 400);
  ASSERT_EQ(fresh.size(), 400u);

  struct Before {
    const char* name;
    std::function<void()> run;
  };
  const Before cases[] = {
      {"after the desert left after 157 steps", [&] { Drive(2, 0, 157); }},
      {"after the menu left after 77 frames",
       [&] {
         ASSERT_TRUE(engine->LoadSceneNow(scenes::kMenu));
         Frames(77);
       }},
      {"after a restart of the same level", [&] { Drive(0, 0, 31); }},
  };
  for (const Before& c : cases) {
    c.run();
    ExpectSame(fresh, Drive(0, 0, 400), c.name);
  }
}

// The autopilot on the green hills' box level, boxes knocked about included, after an Air level
// on the snow with its jumps.
TEST_F(SameDrive, AutopilotWithBoxesAfterAnAirLevel) {
  const int boxes = int(GameManager::MissionType::Distruct), air = int(GameManager::MissionType::Air);
  const std::vector<Sample> fresh = Drive(1, boxes, 2500, true);
  Drive(0, air, 733, true);
  ExpectSame(fresh, Drive(1, boxes, 2500, true), "after an Air level");
}

}  // namespace
