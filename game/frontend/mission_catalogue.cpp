#include "game/frontend/mission_catalogue.h"

#include <cstddef>

#include "game/core/level_info.h"

namespace catalogue {
namespace {
constexpr int kTravel = 0, kDrift = 1, kAir = 2, kSpeed = 3, kDistruct = 4;
}

// The mix follows no formula: this table is the data. The drift targets are 1 and 3 although the
// texts name levels 2 and 3.
const std::array<Mission, kLevels> kMissions = {{
    {kTravel, 600, 300, "Travel 600 meters"},
    {kSpeed, 3, 400, "Stay above 100(KMH) for 3 secs"},
    {kAir, 10, 300, "Spent 10 secs in Air"},
    {kDistruct, 4, 300, "Destroy 4 boxes"},
    {kTravel, 800, 300, "Travel 800 meters"},
    {kAir, 15, 300, "Spent 15 secs in Air"},
    {kSpeed, 6, 300, "Stay above 100(KMH) for 6 secs"},
    {kDrift, 1, 300, "Drift To level 2"},
    {kTravel, 1000, 300, "Travel 1000 meters"},
    {kDistruct, 6, 300, "Destroy 6 boxes"},
    {kDrift, 3, 300, "Drift To level 3"},
    {kTravel, 1500, 300, "Travel 1500 meters"},
    {kAir, 20, 400, "Spent 20 secs in Air"},
    {kDistruct, 8, 400, "Destroy 8 boxes"},
    {kSpeed, 10, 400, "Stay above 100(KMH) for 10 secs"},
    {kTravel, 2000, 400, "Travel 2000 meters"},
}};

bool Apply(int index) {
  if (index < 0 || index >= kLevels) return false;
  const Mission& m = kMissions[std::size_t(index)];
  LevelInfo::levelType = m.type;
  // Only the selected type's target is written; the others keep what earlier choices left.
  switch (m.type) {
    case kTravel: LevelInfo::distanceToTravel = m.target; break;
    case kDrift: LevelInfo::driftCount = m.target; break;
    case kAir: LevelInfo::airTime = m.target; break;
    case kSpeed: LevelInfo::speedTime = m.target; break;
    case kDistruct: LevelInfo::distriction = m.target; break;
  }
  return true;
}

}  // namespace catalogue
