#include "engine/core/registry.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/landscape.h"

void RegisterGameplayTypes() {
  landscape::RegisterLoaders();
  engine::Registry::Add<GameManager>("GameManager");
}
