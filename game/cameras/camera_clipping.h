#pragma once
// Keeps the chase camera out of obstacles: while anything touches a 1 m sphere around the
// camera it draws in towards the vehicle; once clear it eases back out to the vehicle's
// configured distance.
#include "engine/core/component.h"

namespace vantor {
class VantorCarCamera;
}

class CameraClippnig : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<CameraClippnig>& t);

  static constexpr float kProbeRadius = 1;                   // metres
  static constexpr float kStep = 0.5f;                       // metres per frame of the target distance
  static constexpr float kMinDistance = 2;                   // no drawing in at or below this
  static constexpr float kDrawInRate = 9, kEaseOutRate = 2;  // per second

  bool infront = false;
  float defaultDistance = 0;
  float newDistance = 0;
  engine::Handle<vantor::VantorCarCamera> cam;

  void OnPLayerSPawned(engine::SceneObject* player);
  /// Whether any collider but the spawned vehicle's own touches the sphere around the camera.
  bool Obstructed() const;
  /// One frame of the check, with `obstructed` in place of the sphere test and `dt` the frame's time.
  void Step(bool obstructed, float dt);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnLateUpdate() override;

 private:
  int token_ = 0;
  engine::Handle<engine::SceneObject> player_;
};
