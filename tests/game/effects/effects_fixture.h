/*
 * Gives each test a new engine with a headless display, a fixed random seed and an empty log
 * capture, then undoes this afterwards. Types are registered before the display systems are added,
 * and a test then places cameras and steps whole frames itself.
 */
#pragma once
// A headless engine with the render and effects types, and a camera to render with.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/display/display.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "game/effects/helpers.h"
#include "game/effects/register_effects.h"

struct EffectsFixture : ::testing::Test {
  std::unique_ptr<engine::Engine> engine;

  void SetUp() override {
    engine = std::make_unique<engine::Engine>();
    engine::RegisterRenderTypes();
    RegisterEffectsTypes();
    engine::DisplayOptions d;
    d.mode = engine::DisplayMode::Headless;
    std::string err;
    ASSERT_TRUE(engine::AddDisplaySystems(*engine, d, err)) << err;
    engine::Random::InitState(7);
    engine::Log::SetCapture(true);
    engine::Log::TakeCaptured();
  }
  void TearDown() override {
    engine::Log::SetCapture(false);
    engine.reset();
  }
  engine::Camera* AddCamera(engine::Vec3 position, engine::Vec3 target, const char* name = "Camera") {
    engine::SceneObject* o = engine->CreateObject(name);
    o->transform().SetPosition(position);
    // A target within 0.0001 of the position gives no direction to look along, so the camera then
    // keeps the rotation it was created with.
    if (glm::length(target - position) > 1e-4f) o->transform().SetRotation(Fulmina::LookRotation(target - position));
    return o->AddComponent<engine::Camera>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame();
  }
};
