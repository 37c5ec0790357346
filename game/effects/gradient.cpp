/*
 * Holds colour keys in time order and blends between neighbours; the second half converts them
 * from and to arrays of {time, color} objects. Reading goes through SetKeys, so the order that
 * Evaluate depends on also holds for loaded gradients.
 */
#include "game/effects/gradient.h"

#include <algorithm>
#include <cmath>

namespace Fulmina {

void Gradient::SetKeys(std::vector<GradientKey> keys) {
  // Must precede the sort: a NaN time would break its ordering.
  for (auto& k : keys) k.time = std::isfinite(k.time) ? engine::Clamp01(k.time) : 0.0f;
  // Stable, so two keys at the same time keep their given order and form a hard step: the first
  // colour holds up to that time, the second starts just after it.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const GradientKey& a, const GradientKey& b) { return a.time < b.time; });
  keys_ = std::move(keys);
}

engine::Color Gradient::Evaluate(float t) const {
  if (keys_.empty()) return engine::Color::White();
  // Written negated so that a NaN `t` also ends here.
  if (!(t > keys_.front().time)) return keys_.front().color;
  if (t >= keys_.back().time) return keys_.back().color;
  for (size_t i = 1; i < keys_.size(); ++i) {
    const GradientKey& b = keys_[i];
    if (t > b.time) continue;
    const GradientKey& a = keys_[i - 1];
    float span = b.time - a.time;
    // Keys at 0.2 and 0.6 with t = 0.3 give f = 0.25.
    float f = span > 0 ? (t - a.time) / span : 1.0f;
    return {engine::Lerp(a.color.r, b.color.r, f), engine::Lerp(a.color.g, b.color.g, f),
            engine::Lerp(a.color.b, b.color.b, f), engine::Lerp(a.color.a, b.color.a, f)};
  }
  return keys_.back().color;
}

}  // namespace Fulmina

namespace engine {

bool FieldTraits<Fulmina::Gradient>::FromValue(const Value& v, Fulmina::Gradient& out, std::string& err) {
  if (!v.isArray()) return err = "expected an array of {time, color} keys", false;
  // Filled aside, so a bad key leaves `out` untouched.
  std::vector<Fulmina::GradientKey> keys;
  for (size_t i = 0; i < v.asArray().size(); ++i) {
    const Value& k = v.asArray()[i];
    if (!k.isObject() || !k.has("time") || !k.has("color")) {
      err = "[" + std::to_string(i) + "]: expected {\"time\": t, \"color\": c}";
      return false;
    }
    Fulmina::GradientKey key;
    if (!FieldTraits<float>::FromValue(k["time"], key.time, err) ||
        !FieldTraits<Color>::FromValue(k["color"], key.color, err)) {
      err = "[" + std::to_string(i) + "]: " + err;
      return false;
    }
    keys.push_back(key);
  }
  out.SetKeys(std::move(keys));
  return true;
}

Value FieldTraits<Fulmina::Gradient>::ToValue(const Fulmina::Gradient& g) {
  ValueArray a;
  for (const auto& k : g.keys())
    a.push_back(Value(ValueObject{{"time", Value(double(k.time))}, {"color", FieldTraits<Color>::ToValue(k.color)}}));
  return Value(std::move(a));
}

}  // namespace engine
