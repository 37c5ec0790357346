/*
 * Keeps achievements, leaderboards and sign-in on this device. The definitions come from
 * services.json on first use, while unlock times and scores live in the preference store under
 * "gs.", keyed by the entry's id. Callers pass names, which are looked up first; a report or a
 * score counts only for a known name after a successful SignIn. Results reach the caller through
 * Later, and screen_ names the screen the overlay draws.
 */
#include "platform/game_services.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "platform/service_loop.h"

namespace platform {

namespace {
const engine::ScopedPrefs& Store() {
  static const engine::ScopedPrefs prefs("gs.");
  return prefs;
}
}  // namespace

GameServices& GameServices::Instance() {
  static GameServices instance;
  return instance;
}

void GameServices::LoadSettings() const {
  if (loaded_) return;
  // Set before reading, so a missing or broken section is logged once and not read again until
  // Reset.
  loaded_ = true;
  achievements_.clear();
  leaderboards_.clear();
  auto j = nlohmann::json::parse(ReadSettingsText("services.json"), nullptr, false);
  if (!j.is_object() || !j.contains("gameServices") || !j["gameServices"].is_object()) {
    engine::Log::Line("settings/services.json: no gameServices section, no achievements configured");
    return;
  }
  const auto& g = j["gameServices"];
  auto str = [](const nlohmann::json& o, const char* k) {
    return o.contains(k) && o[k].is_string() ? o[k].get<std::string>() : std::string();
  };
  settingFails_ = g.contains("signInFails") && g["signInFails"].is_boolean() && g["signInFails"].get<bool>();
  // Entries without a name are skipped, since the name is what callers look up.
  if (g.contains("achievements") && g["achievements"].is_array())
    for (const auto& a : g["achievements"])
      if (a.is_object() && !str(a, "name").empty())
        achievements_.push_back({str(a, "name"), str(a, "id"), str(a, "title"), str(a, "description")});
  if (g.contains("leaderboards") && g["leaderboards"].is_array())
    for (const auto& l : g["leaderboards"])
      if (l.is_object() && !str(l, "name").empty())
        leaderboards_.push_back({str(l, "name"), str(l, "id"), str(l, "title")});
}

void GameServices::Reset() {
  // Clears the state of this run only: unlock times and scores stay in the store.
  loaded_ = false;
  failOverride_.reset();
  signedIn_ = false;
  signInRequests_ = postCount_ = 0;
  reports_.clear();
  screen_.clear();
}

void GameServices::SignIn(std::function<void(bool)> done) {
  LoadSettings();
  Overlay();
  ++signInRequests_;
  // An override, when set, wins over the signInFails setting. A failed attempt does not sign out a
  // player who is already signed in.
  bool ok = !failOverride_.value_or(settingFails_);
  if (ok) signedIn_ = true;
  if (done) Later([done, ok] { done(ok); });
}

// The pointer goes into achievements_ and is good until the settings are loaded again.
const AchievementInfo* GameServices::FindAchievement(const std::string& name) const {
  LoadSettings();
  for (const auto& a : achievements_)
    if (a.name == name) return &a;
  return nullptr;
}

const LeaderboardInfo* GameServices::FindLeaderboard(const std::string& name) const {
  LoadSettings();
  for (const auto& l : leaderboards_)
    if (l.name == name) return &l;
  return nullptr;
}

void GameServices::ReportAchievement(const std::string& name, std::function<void(bool)> done) {
  const AchievementInfo* a = FindAchievement(name);
  bool ok = a && signedIn_;
  if (!a) engine::Log::Line("Game services: unknown achievement " + name);
  else if (!signedIn_) engine::Log::Line("Game services: not signed in, achievement " + name + " not reported");
  if (ok) {
    // Counts this run's successful reports per name, repeats included, and stops at INT32_MAX.
    auto it = std::find_if(reports_.begin(), reports_.end(), [&](const auto& r) { return r.first == name; });
    if (it == reports_.end()) reports_.emplace_back(name, 1);
    else if (it->second < INT32_MAX) ++it->second;
    const std::string key = "ach." + a->id;
    // Zero means no time is stored yet, so only the first report sets the unlock time.
    if (LoadInt64(Store(), key) == 0) StoreInt64(Store(), key, NowSeconds());
  }
  if (done) Later([done, ok] { done(ok); });
}

int GameServices::reportCount(const std::string& name) const {
  for (const auto& r : reports_)
    if (r.first == name) return r.second;
  return 0;
}

void GameServices::PostScore(int64_t score, const std::string& leaderboard, std::function<void(bool)> done) {
  const LeaderboardInfo* l = FindLeaderboard(leaderboard);
  bool ok = l && signedIn_;
  if (!l) engine::Log::Line("Game services: unknown leaderboard " + leaderboard);
  else if (!signedIn_) engine::Log::Line("Game services: not signed in, score not posted");
  if (ok) {
    ++postCount_;
    std::vector<ScoreEntry> list = Scores(leaderboard);
    // The new score goes in last and the sort is stable, so it lands behind equal older ones: 70
    // posted to 90, 70, 50 gives 90, old 70, new 70, 50. A score that falls off the end still
    // reports success.
    list.push_back({score, NowSeconds()});
    std::stable_sort(list.begin(), list.end(),
                     [](const ScoreEntry& a, const ScoreEntry& b) { return a.score > b.score; });
    if (list.size() > size_t(kKeptScores)) list.resize(size_t(kKeptScores));
    const std::string base = "lb." + l->id + ".";
    for (size_t i = 0; i < list.size(); ++i) {
      StoreInt64(Store(), base + std::to_string(i) + ".score", list[i].score);
      StoreInt64(Store(), base + std::to_string(i) + ".at", list[i].postedAt);
    }
    // The count goes in last, so it does not grow before the added entry is stored.
    Store().SetInt(base + "count", int(list.size()));
  }
  if (done) Later([done, ok] { done(ok); });
}

void GameServices::ShowAchievementsScreen() {
  LoadSettings();
  Overlay();
  screen_ = "achievements";
}

void GameServices::ShowLeaderboardScreen(const std::string& leaderboard) {
  if (!FindLeaderboard(leaderboard)) return engine::Log::Line("Game services: unknown leaderboard " + leaderboard);
  Overlay();
  // The overlay cuts off the prefix to get the name it passes to Scores.
  screen_ = "leaderboard:" + leaderboard;
}

std::vector<AchievementInfo> GameServices::Achievements() const {
  LoadSettings();
  std::vector<AchievementInfo> out = achievements_;
  for (auto& a : out) {
    a.unlockedAt = LoadInt64(Store(), "ach." + a.id);
    // No separate flag is stored; a time other than zero means unlocked.
    a.unlocked = a.unlockedAt != 0;
  }
  return out;
}

const std::vector<LeaderboardInfo>& GameServices::Leaderboards() const {
  LoadSettings();
  return leaderboards_;
}

std::vector<ScoreEntry> GameServices::Scores(const std::string& leaderboard) const {
  std::vector<ScoreEntry> out;
  const LeaderboardInfo* l = FindLeaderboard(leaderboard);
  if (!l) return out;
  const std::string base = "lb." + l->id + ".";
  // Clamped so that a damaged count cannot ask for more entries than are kept.
  int n = std::clamp(Store().GetInt(base + "count"), 0, kKeptScores);
  for (int i = 0; i < n; ++i)
    out.push_back({LoadInt64(Store(), base + std::to_string(i) + ".score"),
                   LoadInt64(Store(), base + std::to_string(i) + ".at")});
  return out;
}

}  // namespace platform
