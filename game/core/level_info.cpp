/*
 * Exposes the static level choice to the registry by name and can set it back to zero.
 */
#include "game/core/level_info.h"

#include "engine/core/registry.h"

void LevelInfo::Register() {
  using engine::Registry;
  auto& s = Registry::AddStatic("LevelInfo");
  // The registry receives addresses, not values; they stay valid for the whole run because the
  // fields are static.
  Registry::StaticField(s, "currentlevel", &currentlevel);
  Registry::StaticField(s, "envType", &envType);
  Registry::StaticField(s, "levelTime", &levelTime);
  Registry::StaticField(s, "levelType", &levelType);
  Registry::StaticField(s, "distanceToTravel", &distanceToTravel);
  Registry::StaticField(s, "driftCount", &driftCount);
  Registry::StaticField(s, "airTime", &airTime);
  Registry::StaticField(s, "speedTime", &speedTime);
  Registry::StaticField(s, "distriction", &distriction);
}

void LevelInfo::Reset() {
  currentlevel = envType = levelType = 0;
  levelTime = 0;
  distanceToTravel = driftCount = airTime = speedTime = distriction = 0;
}
