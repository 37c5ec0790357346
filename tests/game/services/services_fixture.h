#pragma once
// A headless engine with the game's types, the preference store in memory, every service package
// reset, and the small scenes of this folder as build indices 0 (the holder of AdsManager and
// AchievementsLeaderboard), 1 (a showroom) and 2 (the ad panel).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/ui.h"
#include "game/core/level_info.h"
#include "game/frontend/main_menu.h"
#include "game/register.h"
#include "platform/ad_mediation.h"
#include "platform/game_services.h"
#include "platform/local_notifications.h"
#include "platform/rating_prompt.h"
#include "platform/service_loop.h"
#include "support/service_packages.h"
#include "vantor/vantor.h"

struct ServicesFixture : ::testing::Test {
  std::unique_ptr<engine::Engine> engine;
  platform::AdMediation& ads = platform::AdMediation::Instance();

  static constexpr int kHolder = 0, kShowroom = 1, kAdPanel = 2;

  void SetUp() override {
    ResetPackages();
    // The menu's statics outlive an engine; a MainMenu made here starts as at a first launch.
    MainMenu::openOnLevel = 0;
    LevelInfo::Reset();
    engine = std::make_unique<engine::Engine>();
    RegisterAllTypes();
    const std::string dir = OFFROAD_SOURCE_DIR "/tests/game/services/fixtures/";
    engine->SetBuildScenes({dir + "holder.json", dir + "showroom.json", dir + "ad_panel.json"});
    engine::Log::SetCapture(true);
    engine::Log::TakeCaptured();
  }
  void TearDown() override {
    engine::Log::SetCapture(false);
    engine.reset();
    ResetPackages();
  }
  static void ResetPackages() { support::ResetServicePackages(); }
  void Load(int index) {
    std::string err;
    ASSERT_TRUE(engine->LoadSceneNow(index, &err)) << err;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame();
  }
  void Seconds(float s) { Frames(int(s / engine->fixedFrameTime() + 0.5f)); }
  /// Every network of every kind forced to not ready, and the permission answer fixed.
  void NothingReady(bool permitted) {
    ads.Initialize();
    for (auto k : {platform::AdKind::Interstitial, platform::AdKind::Banner, platform::AdKind::Rewarded})
      ads.ForceAll(k, false);
    ads.SetPermissionOverride(permitted);
  }
  static std::string Log() { return engine::Log::TakeCaptured(); }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
};
