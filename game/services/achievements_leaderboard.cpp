/*
 * Forwards achievement, score and screen requests to the game-services platform through one
 * persistent instance. Callers pass small indices into the two lists set in the scene; an index is
 * checked, turned into an enum value and then into the name the platform call takes. A score
 * submission also advances the stored running total before posting it.
 */
#include "game/services/achievements_leaderboard.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/prefs/pref_store.h"
#include "game/core/progress.h"
#include "platform/game_services.h"

using engine::Log;
using platform::GameServices;

void AchievementsLeaderboard::Reflect(engine::TypeBuilder<AchievementsLeaderboard>& t) {
  t.field("allAchievements", &AchievementsLeaderboard::allAchievements)
      .field("allLeaderboards", &AchievementsLeaderboard::allLeaderboards)
      .operation("SubmitAchievement", &AchievementsLeaderboard::SubmitAchievement)
      .operation("SubmitLeaderboard", &AchievementsLeaderboard::SubmitLeaderboard)
      .operation("ShowAchievement", &AchievementsLeaderboard::ShowAchievement)
      .operation("ShowLeaderboard", &AchievementsLeaderboard::ShowLeaderboard);
}

AchievementsLeaderboard* AchievementsLeaderboard::Require(std::string_view operation) {
  if (auto* a = _instance.get()) return a;
  Log::Line("AchievementsLeaderboard: no instance, " + std::string(operation) + " skipped");
  return nullptr;
}

void AchievementsLeaderboard::OnCreate() {
  // The first instance takes the static handle and survives scene changes. The handle is tested on
  // its own first, so an empty one, as at first start, leads to the other branch.
  if (_instance && _instance.get() != this) {
    engine::DestroyImmediate(&object());
  } else {
    _instance = this;
    engine::KeepAcrossScenes(object());
  }
  // Every creation signs in, also a copy that has just removed itself; the callback is static.
  GameServices::Instance().SignIn(&AchievementsLeaderboard::LoginResult);
}

void AchievementsLeaderboard::LoginResult(bool success) {
  Log::Line(std::string("Login success: ") + (success ? "True" : "False"));
}

void AchievementsLeaderboard::SubmitAchievement(int achievementID) {
  // The negative test comes first because the cast to size_t would turn -1 into a huge number.
  // Index 2 with the default two entries is logged and dropped.
  if (achievementID < 0 || size_t(achievementID) >= allAchievements.size())
    return Log::Line("AchievementsLeaderboard: achievement index " + std::to_string(achievementID) + " out of range");
  GameServices::Instance().ReportAchievement(AchievementName(allAchievements[size_t(achievementID)]));
}

void AchievementsLeaderboard::SubmitLeaderboard(int leaderboardID) {
  if (leaderboardID < 0 || size_t(leaderboardID) >= allLeaderboards.size())
    return Log::Line("AchievementsLeaderboard: leaderboard index " + std::to_string(leaderboardID) + " out of range");
  // Each call adds kScoreStep and posts the new total, not the step: a stored 300 becomes 450, and
  // 450 is posted. The addition saturates, so a very large total stays at its limit instead of
  // wrapping. An index out of range has returned above and leaves the score as it was.
  engine::Prefs::SetInt(progress::kScore, progress::SaturatingAdd(engine::Prefs::GetInt(progress::kScore), kScoreStep));
  int64_t total = engine::Prefs::GetInt(progress::kScore);
  GameServices::Instance().PostScore(total, LeaderboardName(allLeaderboards[size_t(leaderboardID)]));
}

void AchievementsLeaderboard::ShowAchievement() { GameServices::Instance().ShowAchievementsScreen(); }

void AchievementsLeaderboard::ShowLeaderboard(int leaderboardID) {
  if (leaderboardID < 0 || size_t(leaderboardID) >= allLeaderboards.size())
    return Log::Line("AchievementsLeaderboard: leaderboard index " + std::to_string(leaderboardID) + " out of range");
  GameServices::Instance().ShowLeaderboardScreen(LeaderboardName(allLeaderboards[size_t(leaderboardID)]));
}
