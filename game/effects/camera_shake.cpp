#include "game/effects/camera_shake.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"

namespace Fulmina {

void CameraShake::Reflect(engine::TypeBuilder<CameraShake>& t) {
  t.field("shakeRange", &CameraShake::shakeRange)
      .field("maxAffectedDistance", &CameraShake::maxAffectedDistance)
      .field("cameraShakeProperties", &CameraShake::cameraShakeProperties)
      .field("tMovement", &CameraShake::tMovement)
      .operation("StopShake", &CameraShake::StopShake)
      .message("MakeMeShake", &CameraShake::OnMakeMeShake);
}

void CameraShake::OnMakeMeShake(const engine::Value& v) {
  CameraShakeProperties props;
  std::string err;
  if (!engine::FieldTraits<CameraShakeProperties>::FromValue(v, props, err)) {
    engine::Log::Line("CameraShake: MakeMeShake needs shake properties: " + err);
    return;
  }
  MakeMeShake(std::move(props));
}

void CameraShake::MakeMeShake(CameraShakeProperties props) { StartRoutine("Shake", Shake(std::move(props))); }

void CameraShake::StopShake() { StopRoutine("Shake"); }

float CameraShake::AmplitudeAt(const CameraShakeProperties& props, float timer) const {
  // Without an envelope there is no shape to shake with (an empty curve would read 1 throughout).
  if (!(maxAffectedDistance > 0) || props.envelope.keys().empty()) return 0;
  float d = std::clamp(glm::length(transform().position() - props.originatingPosition), 0.0f, maxAffectedDistance);
  if (!std::isfinite(d)) return 0;
  // A shake without duration plays its envelope's end for its one step.
  float k = props.duration > 0 ? timer / props.duration : 1.0f;
  return (1 - d / maxAffectedDistance) * props.envelope.Evaluate(k) * props.amplitude;
}

engine::Routine CameraShake::Shake(CameraShakeProperties props) {
  float timer = 0;
  while (timer <= props.duration) {
    DirectShake(props.frequency, AmplitudeAt(props, timer));
    timer += engine::Time::deltaTime();
    co_await engine::NextFrame{};
  }
  // The last frame fell a little short of the end: take the remaining offset off, so the
  // camera stands as it did before the shake.
  DirectShake(props.frequency, 0);
}

engine::Vec3 CameraShake::SmoothNoise(float x) {
  // Three sines per axis at unrelated rates: smooth, never quite repeating, within -1..1.
  auto axis = [x](float a, float b, float c) {
    return (std::sin(x * 1.0f + a) + 0.5f * std::sin(x * 2.37f + b) + 0.25f * std::sin(x * 5.13f + c)) / 1.75f;
  };
  return {axis(0.0f, 1.3f, 4.1f), axis(2.1f, 0.4f, 3.3f), axis(4.4f, 2.9f, 0.7f)};
}

void CameraShake::DirectShake(float frequency, float amplitude) {
  engine::Transform& t = transform();
  engine::Vec3 angles = t.localEulerAngles() - tMovement;
  tMovement = SmoothNoise(engine::Time::time() * frequency) * shakeRange * amplitude;
  if (!std::isfinite(tMovement.x) || !std::isfinite(tMovement.y) || !std::isfinite(tMovement.z))
    tMovement = engine::Vec3(0);
  t.SetLocalEulerAngles(angles + tMovement);
}

void CameraShake::OnUpdate() {
  if (!engine::Input::GetButtonDown("Jump")) return;
  cameraShakeProperties.originatingPosition = transform().position();
  MakeMeShake(cameraShakeProperties);
}

}  // namespace Fulmina
