#pragma once
// The game-services stand-in: a local profile with achievements and leaderboards, kept in the
// preference store under "gs.", and its two screens drawn by the engine's UI.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct AchievementInfo {
  std::string name;  // the game's name ("Level1")
  std::string id;    // the platform identifier, a setting
  std::string title, description;
  bool unlocked = false;
  int64_t unlockedAt = 0;  // seconds since 1970
};

struct ScoreEntry {
  int64_t score = 0;
  int64_t postedAt = 0;
};

struct LeaderboardInfo {
  std::string name, id, title;
};

class GameServices {
 public:
  static GameServices& Instance();

  /// Signs in to the local profile; `done` gets the result in a later frame.
  void SignIn(std::function<void(bool)> done);
  bool signedIn() const { return signedIn_; }
  int signInRequests() const { return signInRequests_; }

  /// Unlocks the achievement of that name (first report keeps its date). Dropped with a log line
  /// when not signed in or unknown; `done`, if given, gets the result in a later frame.
  void ReportAchievement(const std::string& name, std::function<void(bool)> done = {});
  void PostScore(int64_t score, const std::string& leaderboard, std::function<void(bool)> done = {});
  int reportCount(const std::string& name) const;
  int postCount() const { return postCount_; }

  void ShowAchievementsScreen();
  void ShowLeaderboardScreen(const std::string& leaderboard);
  void CloseScreen() { screen_.clear(); }
  /// "" when closed, "achievements", or "leaderboard:<name>".
  const std::string& screenOnShow() const { return screen_; }

  std::vector<AchievementInfo> Achievements() const;
  const std::vector<LeaderboardInfo>& Leaderboards() const;
  /// Scores posted on this device, best first (at most kKeptScores).
  std::vector<ScoreEntry> Scores(const std::string& leaderboard) const;
  static constexpr int kKeptScores = 10;

  /// Tests: make sign-in fail (true) or work (false); nullopt goes back to the setting.
  void SetSignInFails(std::optional<bool> fails) { failOverride_ = fails; }
  /// Forgets the session (not the stored profile) and re-reads the settings on next use.
  void Reset();

 private:
  void LoadSettings() const;
  const AchievementInfo* FindAchievement(const std::string& name) const;
  const LeaderboardInfo* FindLeaderboard(const std::string& name) const;

  mutable bool loaded_ = false;
  mutable bool settingFails_ = false;
  mutable std::vector<AchievementInfo> achievements_;
  mutable std::vector<LeaderboardInfo> leaderboards_;
  std::optional<bool> failOverride_;
  bool signedIn_ = false;
  int signInRequests_ = 0, postCount_ = 0;
  std::vector<std::pair<std::string, int>> reports_;
  std::string screen_;
};

}  // namespace platform
