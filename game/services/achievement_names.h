#pragma once
// The game's achievements on the game-services platform; the identifiers behind the names are
// settings of the game-services package (assets/settings/services.json).
#include <string>

enum class AchievementNames { Level1 = 0, Level5 = 1 };

/// "Level1", "Level5"; "" for a value outside the enumeration.
inline std::string AchievementName(AchievementNames a) {
  switch (a) {
    case AchievementNames::Level1: return "Level1";
    case AchievementNames::Level5: return "Level5";
  }
  return {};
}
