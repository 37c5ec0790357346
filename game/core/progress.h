#pragma once
// The saved progress: the preference keys of the game and every change the game makes to them.
#include <string_view>

namespace progress {

inline constexpr std::string_view kLevel = "Level";                  // unlocked levels, 1 when absent
inline constexpr std::string_view kEarning = "Earning";              // currency
inline constexpr std::string_view kCar = "Car";                      // highest owned vehicle
inline constexpr std::string_view kQuality = "quality";              // 0 low, 1 medium, 2 high
inline constexpr std::string_view kSettingPanel = "settingpannel";   // 1 once the settings panel was shown
inline constexpr std::string_view kScore = "Score";                  // running leaderboard score
inline constexpr std::string_view kSteeringWheel = "SteeringWheel";  // 1 touch steering by the wheel, 0 by buttons

inline constexpr int kMaxLevel = 25;  // the highest "Level" any writer stores

/// a + b without overflow: the sum saturates at the int limits.
int SaturatingAdd(int a, int b);

/// Adds `amount` to "Earning" (absent reads 0), saturating at the int maximum; returns the new value.
int AddEarning(int amount);
/// "Level" as the readers see it: 1 when absent, a damaged value clamped into 1..25.
int UnlockedLevels();
/// "Earning": 0 when absent or below 0.
int Earning();
/// "Car" for a showroom of `vehicles`: 0 when absent or outside the vehicles.
int OwnedCar(int vehicles);
/// "quality": 0 (low) when absent or not one of 0, 1, 2.
int Quality();
/// Completing `level` unlocks one more when it was the highest unlocked one (cap 25).
void UnlockAfterCompleting(int level);
/// +1 up to `cap`; an absent key becomes 2.
void IncrementLevel(int cap);

}  // namespace progress
