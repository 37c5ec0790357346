#pragma once
// The settings of one camera shake, and the small curve type its envelope is made of. Both read
// from scene data and travel as the argument of the "MakeMeShake" message, so they have Value
// conversions.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "engine/core/value.h"

namespace Fulmina {

struct CurveKey {
  float time = 0;
  float value = 0;
};

/// A curve over time: keys joined by straight lines, flat beyond the first and last key.
class Curve {
 public:
  Curve() = default;
  /// Keys are kept sorted by time.
  explicit Curve(std::vector<CurveKey> keys) { SetKeys(std::move(keys)); }
  void SetKeys(std::vector<CurveKey> keys);
  const std::vector<CurveKey>& keys() const { return keys_; }
  /// 1 without keys (a flat envelope), the one value with a single key.
  float Evaluate(float t) const;

 private:
  std::vector<CurveKey> keys_;
};

struct CameraShakeProperties {
  Curve envelope;                       // strength over the shake's 0..1 of time
  float duration = 0.5f;                // seconds
  float amplitude = 1;                  // times the camera's shakeRange
  float frequency = 5;                  // noise speed
  engine::Vec3 originatingPosition{0};  // world point the shake starts from

  engine::Vec3 OriginatingPosition() const { return originatingPosition; }
  void SetOriginatingPosition(engine::Vec3 p) { originatingPosition = p; }
};

}  // namespace Fulmina

namespace engine {
/// Curves read from [[time, value], ...] or [{"time": t, "value": v}, ...].
template <>
struct FieldTraits<Fulmina::Curve> {
  static constexpr bool plain = false;
  static bool FromValue(const Value& v, Fulmina::Curve& out, std::string& err);
  static Value ToValue(const Fulmina::Curve& c);
};
/// {"envelope": curve, "duration": s, "amplitude": a, "frequency": f, "originatingPosition": [x, y, z]};
/// members left out keep their defaults.
template <>
struct FieldTraits<Fulmina::CameraShakeProperties> {
  static constexpr bool plain = false;
  static bool FromValue(const Value& v, Fulmina::CameraShakeProperties& out, std::string& err);
  static Value ToValue(const Fulmina::CameraShakeProperties& p);
};
}  // namespace engine
