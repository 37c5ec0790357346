#include "engine/core/registry.h"
#include "game/gameplay/box_script.h"
#include "game/gameplay/effects_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/landscape.h"
#include "game/gameplay/landscape_ambience.h"

void RegisterGameplayTypes() {
  landscape::RegisterLoaders();
  engine::Registry::Add<GameManager>("GameManager");
  engine::Registry::Add<EffectsManager>("EffectsManager");
  engine::Registry::Add<BoxScript>("BoxScript");
  engine::Registry::Add<LandscapeAmbience>("LandscapeAmbience");
}
