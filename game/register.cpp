#include "game/register.h"

#include "engine/core/registry.h"
#include "game/cameras/chase_camera_binding.h"
#include "game/core/level_info.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/landscape.h"
#include "game/vehicle/suv_state_pattern.h"
#include "game/vehicle/wheel_hook.h"

void RegisterGameTypes() {
  LevelInfo::Register();
  landscape::RegisterLoaders();
  engine::Registry::Add<GameManager>("GameManager");
  engine::Registry::Add<SUVStatePattern>("SUVStatePattern");
  engine::Registry::Add<WheelDriftHook>("WheelDriftHook");
  engine::Registry::Add<ChaseCameraBinding>("ChaseCameraBinding");
  WheelDriftHook::Install();
}
