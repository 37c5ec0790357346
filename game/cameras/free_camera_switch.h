#pragma once
// Switches the gameplay view between the chase camera and the free zoom camera (the HUD button
// or the F key). While the free camera is on the player aims explosions, not the car: the
// driving controls let go (the car rolls to a stop) and the mission clock stands still, so
// looking around never costs a level. Physics keeps running: explosions still push the car.
#include <string>

#include "engine/core/component.h"

namespace engine {
class Camera;
class Text;
}  // namespace engine

class FreeCameraSwitch : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<FreeCameraSwitch>& t);

  engine::Handle<engine::Camera> chaseCamera;
  engine::Handle<engine::Camera> zoomCamera;
  engine::Handle<engine::Text> label;                 // the HUD button's text
  engine::Handle<engine::SceneObject> hint;           // shown while the free camera is on
  engine::Handle<engine::SceneObject> driveControls;  // the touch pedals, hidden meanwhile
  std::string key = "F";
  /// The hint's mouse part; the key that drives back is added as the player has bound it.
  std::string hintLine = "Right drag: orbit    Wheel: zoom    Left click: explosion";
  bool freeCamera = false;

  void Toggle();
  void SetFree(bool on);

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnDisable() override;
};
