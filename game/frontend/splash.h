#pragma once
// The first scene's only behaviour: after a short wait, on to the menu.
#include "engine/core/component.h"

class Splash : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<Splash>& t);
  static constexpr float kDelaySeconds = 3;  // game time
  void RemoveSplash();

 protected:
  void OnStart() override;
};

/// The two cross-promotion buttons of the loading screen.
class loading : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<loading>& t);
  void ad();
  void ad1();
};
