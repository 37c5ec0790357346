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
  player_ = player;
  if (!player) return;
  if (auto* config = player->GetComponent<vantor::VantorCarCameraConfig>()) defaultDistance = config->distance;
}

bool CameraClippnig::Obstructed() const {
  // The followed car is what the camera looks at, never in the way: after a view from inside it
  // (bonnet, wheel) the camera starts within a metre of its body.
  const SceneObject* player = player_.get();
  for (Collider* c : Physics::OverlapSphere(transform().position(), kProbeRadius, Layers::kAll)) {
    if (player && (&c->object() == player || c->transform().IsChildOf(player->transform()))) continue;
    return true;
  }
  return false;
}

void CameraClippnig::OnLateUpdate() {
  // In the other views (bonnet, wheel, orbit) the chase camera does not place the view, and the
  // camera object sits inside or beside the car: nothing to keep clear until the chase is back.
  vantor::VantorCarCamera* c = cam.get();
  if (c && !c->isActiveAndEnabled()) {
    infront = false;
    return;
  }
  Step(Obstructed(), Time::deltaTime());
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
