/*
 * Registers the platform's own types first, then the four service components, each under a string
 * that repeats its class name but is spelled separately from it.
 */
#include "engine/core/registry.h"
#include "game/services/achievements_leaderboard.h"
#include "game/services/ads_manager.h"
#include "game/services/implementation.h"
#include "game/services/panel_toggle.h"
#include "platform/service_loop.h"

void RegisterServicesTypes() {
  platform::RegisterPlatformTypes();
  engine::Registry::Add<AdsManager>("AdsManager");
  engine::Registry::Add<Implementation>("Implementation");
  engine::Registry::Add<AchievementsLeaderboard>("AchievementsLeaderboard");
  engine::Registry::Add<PanelToggle>("PanelToggle");
}
