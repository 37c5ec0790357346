#pragma once
// The real gameplay scene, loaded headless with real physics, for the game's tests.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio.h"
#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/time.h"
#include "engine/display/display.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/ui.h"
#include "game/core/level_info.h"
#include "game/core/scenes.h"
#include "game/frontend/main_menu.h"
#include "game/register.h"
#include "vantor/vantor.h"

/// A headless engine with every game type, real physics and silent audio, its scenes listed.
/// Call through ASSERT_NO_FATAL_FAILURE.
inline void MakeHeadlessGameEngine(std::unique_ptr<engine::Engine>& engine) {
  std::string err;
  engine::Layers::Load(err);
  engine = std::make_unique<engine::Engine>();
  RegisterAllTypes();
  engine::DisplayOptions d;
  d.mode = engine::DisplayMode::Headless;
  ASSERT_TRUE(engine::AddDisplaySystems(*engine, d, err)) << err;
  engine->AddSystem<engine::PhysicsWorld>();
  engine::AddAudioSystem(*engine, true);
  ASSERT_TRUE(engine->LoadBuildList(err)) << err;
}

struct GameplayFixture : ::testing::Test {
  std::unique_ptr<engine::Engine> engine;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeHeadlessGameEngine(engine));
    LevelInfo::Reset();
    LevelInfo::currentlevel = 1;
    LevelInfo::levelTime = 300;
    // Targets out of reach, so no test level ends (and slows time) by itself.
    LevelInfo::distanceToTravel = 600;
    LevelInfo::driftCount = 50;
    LevelInfo::airTime = 60;
    LevelInfo::speedTime = 60;
    LevelInfo::distriction = 50;
  }
  void TearDown() override {
    engine.reset();
    // What Next asks of the menu is the process's, not the engine's: it would open the next
    // test's menu on a level list.
    MainMenu::openOnLevel = 0;
  }
  /// Loads the gameplay scene and runs `frames` frames so the vehicle stands on the ground.
  void StartLevel(int envType, int levelType, int frames = 60) {
    LevelInfo::envType = envType;
    LevelInfo::levelType = levelType;
    std::string err;
    ASSERT_TRUE(engine->LoadSceneNow(scenes::kGameplay, &err)) << err;
    Frames(frames);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame();
  }
};
