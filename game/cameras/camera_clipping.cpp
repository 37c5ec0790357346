#include "game/cameras/camera_clipping.h"

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "game/gameplay/game_manager.h"
#include "vantor/cameras.h"

using namespace engine;

void CameraClippnig::Reflect(TypeBuilder<CameraClippnig>& t) {
  t.field("infront", &CameraClippnig::infront)
      .field("defaultDistance", &CameraClippnig::defaultDistance)
      .field("newDistance", &CameraClippnig::newDistance)
      .field("cam", &CameraClippnig::cam);
}

void CameraClippnig::OnCreate() { cam = GetComponent<vantor::VantorCarCamera>(); }

void CameraClippnig::OnEnable() {
  Handle<CameraClippnig> self(this);
  token_ = GameManager::OnPLayerSPawned.Subscribe([self](SceneObject* player) {
    if (CameraClippnig* me = self.get()) me->OnPLayerSPawned(player);
  });
}

void CameraClippnig::OnDisable() {
  GameManager::OnPLayerSPawned.Unsubscribe(token_);
  token_ = 0;
}

void CameraClippnig::OnPLayerSPawned(SceneObject* player) {
  infront = false;
  if (!player) return;
  if (auto* config = player->GetComponent<vantor::VantorCarCameraConfig>()) defaultDistance = config->distance;
}

void CameraClippnig::OnLateUpdate() {
  bool hit = !Physics::OverlapSphere(transform().position(), kProbeRadius, Layers::kAll).empty();
  Step(hit, Time::deltaTime());
}

void CameraClippnig::Step(bool obstructed, float dt) {
  infront = obstructed;
  vantor::VantorCarCamera* c = cam.get();
  if (!c) return;
  if (infront) {
    newDistance = c->distance > kMinDistance ? c->distance - kStep : c->distance;
    c->distance = engine::Lerp(c->distance, newDistance, kDrawInRate * dt);
  } else {
    if (newDistance < defaultDistance) newDistance += kStep;
    c->distance = engine::Lerp(c->distance, newDistance, kEaseOutRate * dt);
  }
}
