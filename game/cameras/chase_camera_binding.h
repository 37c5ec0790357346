#pragma once
#include "engine/core/component.h"

namespace vantor {
class VantorCarCamera;
}

/// Sits on the chase camera and hands it each vehicle the level controller spawns: the chase
/// camera's spawn handler, subscribed while this component is enabled.
class ChaseCameraBinding : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<ChaseCameraBinding>& t);
  engine::Handle<vantor::VantorCarCamera> cam;

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int token_ = 0;
};
