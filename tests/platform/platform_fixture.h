#pragma once
// A headless engine with the preference store in memory and every service package reset.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/ui.h"
#include "platform/ad_mediation.h"
#include "platform/game_services.h"
#include "platform/local_notifications.h"
#include "platform/rating_prompt.h"
#include "platform/service_loop.h"
#include "support/service_packages.h"

struct PlatformFixture : ::testing::Test {
  std::unique_ptr<engine::Engine> engine;

  void SetUp() override {
    engine = std::make_unique<engine::Engine>();
    engine::RegisterUiTypes();
    platform::RegisterPlatformTypes();
    ResetPackages();
    engine::Log::SetCapture(true);
    engine::Log::TakeCaptured();
  }
  void TearDown() override {
    engine::Log::SetCapture(false);
    engine.reset();
    ResetPackages();
  }
  static void ResetPackages() { support::ResetServicePackages(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame();
  }
  /// Frames until `seconds` of game time at the fixed frame time have passed.
  void Seconds(float seconds) { Frames(int(seconds / engine->fixedFrameTime() + 0.5f)); }
  static bool Active(const char* path) {
    engine::SceneObject* o = platform::OverlayChild(path);
    return o && o->activeInHierarchy();
  }
  /// Clicks an overlay button as the automation runner does (refused when hidden).
  static bool Click(const char* path) {
    engine::SceneObject* o = platform::OverlayChild(path);
    auto* b = o ? o->GetComponent<engine::Button>() : nullptr;
    if (!b || !b->RefusalReason().empty()) return false;
    b->ScriptClick();
    return true;
  }
};
