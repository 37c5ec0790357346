/*
 * Registers the menu's component types with the engine under string names, after the showroom
 * art's loaders.
 */
#include "engine/core/registry.h"
#include "game/frontend/key_bindings.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/player_settings.h"
#include "game/frontend/quality_setting.h"
#include "game/frontend/showroom_art.h"
#include "game/frontend/splash.h"
#include "game/frontend/vantor_car_change.h"

void RegisterFrontendTypes() {
  using engine::Registry;
  showroom_art::RegisterLoaders();
  Registry::Add<MainMenu>("MainMenu");
  Registry::Add<VantorCarChange>("VantorCarChange");
  Registry::Add<Splash>("Splash");
  Registry::Add<qualitysetting>("qualitysetting");
  Registry::Add<loading>("loading");
  Registry::Add<Turntable>("Turntable");
  Registry::Add<SettingsScreen>("SettingsScreen");
  Registry::Add<FrameRateCounter>("FrameRateCounter");
  Registry::Add<ControlsScreen>("ControlsScreen");
  Registry::Add<KeyLabel>("KeyLabel");
  // selectedCar is a static member, one value shared by the whole class rather than held per
  // component, so it is registered in a static entry, under the same name as the component type.
  auto& s = Registry::AddStatic("VantorCarChange");
  Registry::StaticField(s, "selectedCar", &VantorCarChange::selectedCar);
}
