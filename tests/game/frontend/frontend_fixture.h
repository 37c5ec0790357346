#pragma once
// Menu objects built in code on a headless engine, with the preference store in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/ui.h"
#include "game/core/level_info.h"
#include "game/frontend/vantor_car_change.h"
#include "game/register.h"
#include "vantor/vantor.h"

struct FrontendFixture : ::testing::Test {
  std::unique_ptr<engine::Engine> engine;

  void SetUp() override {
    engine = std::make_unique<engine::Engine>();
    RegisterAllTypes();
    const std::string stub = OFFROAD_SOURCE_DIR "/tests/game/fixtures/menu_stub.json";
    engine->SetBuildScenes({stub, stub, stub});
    LevelInfo::Reset();
  }
  void TearDown() override {
    // The selection is static: leave it as a fresh program has it for the tests that follow.
    LevelInfo::Reset();
    VantorCarChange::selectedCar = 0;
    engine.reset();
  }
  engine::SceneObject* Object(const char* name, engine::SceneObject* parent = nullptr, bool active = true) {
    engine::SceneObject* o = engine->CreateObject(name, parent ? &parent->transform() : nullptr);
    o->SetActive(active);
    return o;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame();
  }
};
