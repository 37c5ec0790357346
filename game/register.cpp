/*
 * Gathers the program's type registration into two entry points: one for the game's own
 * subsystems, and one that runs the engine layers and the vehicle package first and then the game.
 */
#include "game/register.h"

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "vantor/vantor.h"

// Each subsystem lists its own types in its folder's register file.
void RegisterCoreTypes();
// Declared here by hand, so a signature changed in a subsystem's file must be changed here too or
// the link fails.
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

void RegisterAllTypes() {
  engine::RegisterPhysicsTypes();
  engine::RegisterRenderTypes();
  engine::RegisterUiTypes();
  engine::RegisterAudioTypes();
  vantor::RegisterVantorTypes();
  RegisterGameTypes();
}
