/*
 * Relays the player object announced by GameManager to a chase camera, holding the subscription
 * only between enable and disable.
 */
#include "game/cameras/chase_camera_binding.h"

#include "engine/core/registry.h"
#include "game/gameplay/game_manager.h"
#include "vantor/cameras.h"

using namespace engine;

void ChaseCameraBinding::Reflect(TypeBuilder<ChaseCameraBinding>& t) { t.field("cam", &ChaseCameraBinding::cam); }

void ChaseCameraBinding::OnCreate() {
  // A camera that is already set takes precedence over the one on this object.
  if (!cam) cam = GetComponent<vantor::VantorCarCamera>();
}

void ChaseCameraBinding::OnEnable() {
  // The callback checks this handle on each call instead of capturing a bare pointer.
  Handle<ChaseCameraBinding> self(this);
  token_ = GameManager::OnPLayerSPawned.Subscribe([self](SceneObject* player) {
    ChaseCameraBinding* me = self.get();
    if (me && me->cam) me->cam->OnPlayerSpawned(player);
  });
}

void ChaseCameraBinding::OnDisable() {
  GameManager::OnPLayerSPawned.Unsubscribe(token_);
  token_ = 0;
}
