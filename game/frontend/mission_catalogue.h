#pragma once
// The 16 levels of the menu: mission type, its one target, the time limit and the text the
// player reads before pressing play. The same table serves every landscape.
#include <array>

#include "game/gameplay/game_manager.h"

namespace catalogue {

struct Mission {
  GameManager::MissionType type;
  int target;       // the value of the type's target field
  float levelTime;  // seconds
  const char* text;
};

inline constexpr int kLevels = 16;
extern const std::array<Mission, kLevels> kMissions;

/// Writes the row's type, target and time into LevelInfo; false for an index outside the table.
bool Apply(int index);

}  // namespace catalogue
