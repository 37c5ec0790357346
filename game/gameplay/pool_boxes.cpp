// The level controller's destruction set-up: boxes at the landscape's anchors, and the landing
// dust tinted like the ground.
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "game/core/level_info.h"
#include "game/gameplay/effects_manager.h"
#include "game/gameplay/game_manager.h"

using namespace engine;

void GameManager::PoolBoxes() {
  int n = LevelInfo::distriction;
  boxList.clear();
  SceneObject* anchors = BoxPoint.get();
  if (!DestructionBox || !anchors) {
    Log::Line("No box template or no \"Boxes\" anchors; no boxes placed");
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (size_t(i) >= anchors->childCount()) {
      Log::Line("Only " + std::to_string(anchors->childCount()) + " box anchors for " + std::to_string(n) + " boxes");
      break;
    }
    SceneObject* box = Engine::Current().Instantiate(*DestructionBox, Vec3(0), Quat(1, 0, 0, 0));
    if (!box) break;
    // The anchor's rotation is not taken, and the box is not parented to it.
    box->transform().SetPosition(anchors->child(size_t(i))->transform().position());
    boxList.push_back(box);
  }
  Log::Line(std::to_string(boxList.size()));
}

void GameManager::SetEffectsColor() {
  dropBlast.clear();
  EffectsManager* fx = EffectsManager::Instance();
  if (!fx || fx->effects.empty() || !fx->effects[0]) {
    Log::Line("No landing dust to colour");
    return;
  }
  ParticleSystem* dust = fx->effects[0].get();
  // The dust itself first, then the active systems below it in hierarchy order.
  for (ParticleSystem* p : dust->object().GetComponentsInChildren<ParticleSystem>()) dropBlast.push_back(p);
  if (dropBlast.empty() || dropBlast.front().get() != dust) dropBlast.insert(dropBlast.begin(), dust);
  int e = LevelInfo::envType;
  if (e >= 0 && size_t(e) < effectColor.size()) {
    for (auto& p : dropBlast)
      if (ParticleSystem* ps = p.get()) ps->startColor = effectColor[size_t(e)];
  } else {
    Log::Line("No landing-dust colour for landscape " + std::to_string(e));
  }
  Log::Line(std::to_string(e));
}
