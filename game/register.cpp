#include "game/register.h"

// Each subsystem lists its own types in its folder's register file.
void RegisterCoreTypes();
void RegisterGameplayTypes();
void RegisterVehicleTypes();
void RegisterCameraTypes();
void RegisterFrontendTypes();
void RegisterServicesTypes();
void RegisterEffectsTypes();

void RegisterGameTypes() {
  RegisterCoreTypes();
  RegisterGameplayTypes();
  RegisterVehicleTypes();
  RegisterCameraTypes();
  RegisterFrontendTypes();
  RegisterServicesTypes();
  RegisterEffectsTypes();
}
