/*
 * Registers eight vehicle components by name, then leaves the rest to RegisterVehicleMeshes. Each
 * string is spelled separately from its type, so renaming a class leaves its registered name as it
 * was until the string is changed too.
 */
#include "engine/core/registry.h"
#include "game/vehicle/blob_shadow.h"
#include "game/vehicle/jump_trigger.h"
#include "game/vehicle/route_driver.h"
#include "game/vehicle/skid_tint.h"
#include "game/vehicle/suv_state_pattern.h"
#include "game/vehicle/vehicle_lights.h"
#include "game/vehicle/vehicle_model.h"
#include "game/vehicle/wheel_dust.h"
#include "game/vehicle/wheel_hook.h"

void RegisterVehicleTypes() {
  engine::Registry::Add<SUVStatePattern>("SUVStatePattern");
  engine::Registry::Add<WheelDriftHook>("WheelDriftHook");
  engine::Registry::Add<JumpTrigger>("JumpTrigger");
  engine::Registry::Add<RouteDriver>("RouteDriver");
  engine::Registry::Add<VehicleLights>("VehicleLights");
  engine::Registry::Add<BlobShadow>("BlobShadow");
  engine::Registry::Add<WheelDust>("WheelDust");
  engine::Registry::Add<SkidTint>("SkidTint");
  RegisterVehicleMeshes();
}
