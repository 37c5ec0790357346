#pragma once
// The free viewing camera: scroll to zoom, hold the right button and move to orbit the target,
// click the left button on a surface to set off the explosion template there. The clicks
// only count while the Camera on the same object is enabled: it is the view being aimed.
#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Template;
}

class ZoomCamera : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<ZoomCamera>& t);

  static constexpr float kMouseFactor = 0.02f;  // orbit degrees per axis unit and speed unit

  engine::Handle<engine::Transform> target;
  std::shared_ptr<engine::Template> explosionTemplate;  // cloned on a left click; optional
  float distance = 10;                                  // starting zoom, metres
  float xSpeed = 250;                                   // yaw speed factor
  float ySpeed = 120;                                   // pitch speed factor
  float yMinLimit = -20;                                // degrees
  float yMaxLimit = 80;                                 // degrees
  // Both limits start at 100, so unless the scene widens them the zoom is 100 m from the
  // first frame on, whatever `distance` says.
  float minZoom = 100;
  float maxZoom = 100;
  float zoomSpeed = 10;  // metres per scroll unit

  /// Wraps once by 360 below -360, then once above 360, then clamps to [min, max]; the same
  /// rule as the orbit view's.
  static float ClampAngle(float angle, float min, float max);
  /// Places the camera `currentZoom` metres behind the target, looking along pitch (about X)
  /// then yaw (about the vertical), in degrees. Nothing without a target.
  void UpdateTransform(float yaw, float pitch);

  /// The layers a click's ray sees: those ray casts see by default, without the boundary walls.
  static uint32_t ClickMask();

  float currentZoom() const { return currentZoom_; }
  float currentYaw() const { return currentYaw_; }
  float currentPitch() const { return currentPitch_; }

 protected:
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  void Detonate();
  float currentZoom_ = 0;
  float currentYaw_ = 0;
  float currentPitch_ = 0;
};

/// Points a ZoomCamera at each vehicle the level controller spawns (subscribed while enabled),
/// for scenes whose target only exists once the level has started.
class ZoomCameraBinding : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<ZoomCameraBinding>& t);
  engine::Handle<ZoomCamera> zoom;  // the one on this object unless set

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int token_ = 0;
};
