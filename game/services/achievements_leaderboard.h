#pragma once
// The game's one contact with the game-services platform: signs in on creation, reports
// achievements and leaderboard scores by small indices, keeps the running "Score", opens the
// platform's screens. Persistent; a later copy removes itself (but still signs in).
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "game/services/achievement_names.h"
#include "game/services/leaderboard_names.h"

class AchievementsLeaderboard : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<AchievementsLeaderboard>& t);

  static AchievementsLeaderboard* Instance() { return _instance.get(); }
  /// The instance for a caller; none (a run started past the splash scene) logs one line naming
  /// `operation` and returns nullptr.
  static AchievementsLeaderboard* Require(std::string_view operation);

  // ---- set in the scene: index 0 Level1, 1 Level5; leaderboard 0 Score ----
  std::vector<AchievementNames> allAchievements{AchievementNames::Level1, AchievementNames::Level5};
  std::vector<LeaderboardNames> allLeaderboards{LeaderboardNames::Score};

  /// Points added to "Score" per submission.
  static constexpr int kScoreStep = 150;

  void SubmitAchievement(int achievementID);
  void SubmitLeaderboard(int leaderboardID);
  void ShowAchievement();
  void ShowLeaderboard(int leaderboardID);

 protected:
  void OnCreate() override;

 private:
  static void LoginResult(bool success);

  static inline engine::Handle<AchievementsLeaderboard> _instance;
};
