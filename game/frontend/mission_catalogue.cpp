#include "game/frontend/mission_catalogue.h"

#include <cstddef>

#include "game/core/level_info.h"

namespace catalogue {
namespace {
using enum GameManager::MissionType;
}

// The mix follows no formula: this table is the data. The drift targets are 1 and 3 although the
// texts name levels 2 and 3.
const std::array<Mission, kLevels> kMissions = {{
    {Travel, 600, 300, "Travel 600 meters"},
    {Speed, 3, 400, "Stay above 100(KMH) for 3 secs"},
    {Air, 10, 300, "Spent 10 secs in Air"},
    {Distruct, 4, 300, "Destroy 4 boxes"},
    {Travel, 800, 300, "Travel 800 meters"},
    {Air, 15, 300, "Spent 15 secs in Air"},
    {Speed, 6, 300, "Stay above 100(KMH) for 6 secs"},
    {Drift, 1, 300, "Drift To level 2"},
    {Travel, 1000, 300, "Travel 1000 meters"},
    {Distruct, 6, 300, "Destroy 6 boxes"},
    {Drift, 3, 300, "Drift To level 3"},
    {Travel, 1500, 300, "Travel 1500 meters"},
    {Air, 20, 400, "Spent 20 secs in Air"},
    {Distruct, 8, 400, "Destroy 8 boxes"},
    {Speed, 10, 400, "Stay above 100(KMH) for 10 secs"},
    {Travel, 2000, 400, "Travel 2000 meters"},
}};

bool Apply(int index) {
  if (index < 0 || index >= kLevels) return false;
  const Mission& m = kMissions[std::size_t(index)];
  LevelInfo::levelType = int(m.type);
  // Only the selected type's target is written; the others keep what earlier choices left.
  switch (m.type) {
    case Travel: LevelInfo::distanceToTravel = m.target; break;
    case Drift: LevelInfo::driftCount = m.target; break;
    case Air: LevelInfo::airTime = m.target; break;
    case Speed: LevelInfo::speedTime = m.target; break;
    case Distruct: LevelInfo::distriction = m.target; break;
  }
  return true;
}

}  // namespace catalogue
