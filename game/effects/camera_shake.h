#pragma once
// Shakes the camera it sits on: each "MakeMeShake" starts a routine that, every frame of the
// shake's duration, turns the camera by a smooth noise offset, weaker with the distance to where
// the shake started. Several shakes may run at once.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/core/value.h"
#include "game/effects/camera_shake_properties.h"

namespace Fulmina {

class CameraShake : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<CameraShake>& t);

  engine::Vec3 shakeRange{5, 2, 1};             // degrees per rotation axis at amplitude 1
  float maxAffectedDistance = 50;               // metres; no shake from further away
  CameraShakeProperties cameraShakeProperties;  // what the "Jump" button shakes with
  engine::Vec3 tMovement{0};                    // the rotation offset applied now, degrees

  /// Starts a shake (a routine named "Shake").
  void MakeMeShake(CameraShakeProperties props);
  /// Stops every running shake; the last offset stays applied.
  void StopShake();
  /// One shake step with the noise running at frequency 5.
  void DirectShake(float amplitude) { DirectShake(5, amplitude); }
  /// One shake step: takes the previous offset off the camera's angles and puts a new one on.
  void DirectShake(float frequency, float amplitude);

  /// The distance and envelope weight of a shake at `timer` seconds into it; 0 without envelope.
  float AmplitudeAt(const CameraShakeProperties& props, float timer) const;
  /// Smoothly varying values of roughly -1..1 per axis.
  static engine::Vec3 SmoothNoise(float x);

 protected:
  void OnUpdate() override;

 private:
  void OnMakeMeShake(const engine::Value& props);
  engine::Routine Shake(CameraShakeProperties props);
};

}  // namespace Fulmina
