#include "game/vehicle/jump_trigger.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/gameplay/game_manager.h"
#include "game/vehicle/suv_state_pattern.h"
#include "vantor/car_controller.h"

using namespace engine;

void JumpTrigger::Reflect(TypeBuilder<JumpTrigger>& t) { t.field("suvState", &JumpTrigger::suvState); }

void JumpTrigger::OnEnable() {
  Handle<JumpTrigger> self(this);
  token_ = GameManager::OnPLayerSPawned.Subscribe([self](SceneObject* obj) {
    if (JumpTrigger* me = self.get()) me->OnPlayerSpawned(obj);
  });
}

void JumpTrigger::OnDisable() {
  GameManager::OnPLayerSPawned.Unsubscribe(token_);
  token_ = 0;
}

void JumpTrigger::OnPlayerSpawned(SceneObject*) {
  // One player vehicle per scene: the first state component found is the spawned one.
  suvState = FindObjectOfType<SUVStatePattern>();
}

void JumpTrigger::OnTriggerEnter(Collider& other) {
  // The vehicle's colliders sit on children of its root, which carries the tag.
  SceneObject* parent = other.object().parentObject();
  if (!parent || !parent->CompareTag("Player")) return;
  SUVStatePattern* s = suvState.get();
  if (!s) return;
  if (s->carControl) s->carControl->SetEnabled(false);
  if (s->CarRigidbody) s->CarRigidbody->SetAngularDrag(0);
  if (s->currentState) s->currentState->ToAirBorn();
}
