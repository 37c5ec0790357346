#pragma once
// A trigger volume at a jump ramp: the player's vehicle passing through it loses its drive and
// goes airborne, flying on the momentum it had on the ramp.
#include "engine/core/component.h"

class SUVStatePattern;

class JumpTrigger : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<JumpTrigger>& t);

  engine::Handle<SUVStatePattern> suvState;  // empty until a vehicle is spawned

  void OnPlayerSpawned(engine::SceneObject* obj);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  int token_ = 0;
};
