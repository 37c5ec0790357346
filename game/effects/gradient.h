#pragma once
// A colour gradient over 0..1: colour keys blended linearly, clamped at both ends.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace Fulmina {

struct GradientKey {
  float time = 0;  // 0..1
  engine::Color color = engine::Color::White();
};

class Gradient {
 public:
  /// Keys are kept sorted by time; times are clamped to 0..1.
  void SetKeys(std::vector<GradientKey> keys);
  const std::vector<GradientKey>& keys() const { return keys_; }
  /// White without keys.
  engine::Color Evaluate(float t) const;

 private:
  std::vector<GradientKey> keys_;
};

}  // namespace Fulmina

namespace engine {
/// Gradients read from [{"time": 0, "color": "#RRGGBBAA"}, ...] (colour also as [r, g, b, a]).
template <>
struct FieldTraits<Fulmina::Gradient> {
  static constexpr bool plain = false;
  static bool FromValue(const Value& v, Fulmina::Gradient& out, std::string& err);
  static Value ToValue(const Fulmina::Gradient& g);
};
}  // namespace engine
