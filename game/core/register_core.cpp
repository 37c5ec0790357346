/*
 * Core registration consists of LevelInfo's static fields alone.
 */
#include "game/core/level_info.h"

void RegisterCoreTypes() { LevelInfo::Register(); }
