/*
 * Makes the gameplay side known to the engine in one call: first the landscape and prop mesh
 * loaders, then the component types, each added to the registry under a string name.
 */
#include "engine/core/registry.h"
#include "game/gameplay/box_script.h"
#include "game/gameplay/effects_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/guidance.h"
#include "game/gameplay/hud.h"
#include "game/gameplay/touch_visibility.h"
#include "game/gameplay/landscape.h"
#include "game/gameplay/landscape_ambience.h"
#include "game/gameplay/prop_models.h"
#include "game/gameplay/prop_shadows.h"

void RegisterGameplayTypes() {
  landscape::RegisterLoaders();
  RegisterPropMeshes();
  // The string is the registered name and is separate from the C++ type, so renaming a class does
  // not rename its entry. Anything that refers to the old string must change with it.
  engine::Registry::Add<GameManager>("GameManager");
  engine::Registry::Add<EffectsManager>("EffectsManager");
  engine::Registry::Add<BoxScript>("BoxScript");
  engine::Registry::Add<LandscapeAmbience>("LandscapeAmbience");
  engine::Registry::Add<HudGauges>("HudGauges");
  engine::Registry::Add<StartBanner>("StartBanner");
  engine::Registry::Add<DrivingNotice>("DrivingNotice");
  engine::Registry::Add<ResultPanel>("ResultPanel");
  engine::Registry::Add<TextBacking>("TextBacking");
  engine::Registry::Add<TouchControlsVisibility>("TouchControlsVisibility");
  engine::Registry::Add<GuidanceMarkers>("GuidanceMarkers");
  engine::Registry::Add<PropShadows>("PropShadows");
}
