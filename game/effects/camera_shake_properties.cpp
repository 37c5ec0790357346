/*
 * Evaluates a curve of straight segments between timed keys, and converts such curves and whole
 * shake settings to and from engine Values. Keys reach a curve through SetKeys, which filters and
 * sorts them, and Evaluate's binary search relies on that order. Both FromValue functions build
 * their result aside and write it out only once all of it has been read, so a failed read leaves
 * the target as it was and explains itself in `err`.
 */
#include "game/effects/camera_shake_properties.h"

#include <algorithm>
#include <cmath>

namespace Fulmina {

void Curve::SetKeys(std::vector<CurveKey> keys) {
  // Filtering comes first because a NaN time would break the strict ordering that the sort and the
  // later search require.
  std::erase_if(keys, [](const CurveKey& k) { return !std::isfinite(k.time) || !std::isfinite(k.value); });
  // The stable sort keeps keys of equal time in the order given, which allows a jump: with (0,0),
  // (1,0), (1,5), (2,5) the curve is 0 just before time 1 and 5 from time 1 on.
  std::stable_sort(keys.begin(), keys.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
  keys_ = std::move(keys);
}

float Curve::Evaluate(float t) const {
  if (keys_.empty()) return 1;
  if (!(t > keys_.front().time)) return keys_.front().value;  // NaN lands here too
  if (t >= keys_.back().time) return keys_.back().value;
  // The two returns above leave t strictly between the first and last time, so `hi` is neither
  // begin nor end and `hi - 1` exists. With keys (0,1) and (1,0), t = 0.25 gives 0.75.
  auto hi = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const CurveKey& k) { return x < k.time; });
  auto lo = hi - 1;
  float span = hi->time - lo->time;
  if (!(span > 0)) return hi->value;
  return engine::Lerp(lo->value, hi->value, (t - lo->time) / span);
}

}  // namespace Fulmina

namespace engine {

bool FieldTraits<Fulmina::Curve>::FromValue(const Value& v, Fulmina::Curve& out, std::string& err) {
  if (!v.isArray()) return err = "expected an array of [time, value] keys", false;
  std::vector<Fulmina::CurveKey> keys;
  for (size_t i = 0; i < v.asArray().size(); ++i) {
    const Value& k = v.asArray()[i];
    Fulmina::CurveKey key;
    bool ok = false;
    if (k.isArray() && k.asArray().size() == 2 && k.asArray()[0].isNumber() && k.asArray()[1].isNumber()) {
      key.time = float(k.asArray()[0].asNumber());
      key.value = float(k.asArray()[1].asNumber());
      ok = true;
    } else if (k.isObject() && k["time"].isNumber() && k["value"].isNumber()) {
      key.time = float(k["time"].asNumber());
      key.value = float(k["value"].asNumber());
      ok = true;
    }
    if (!ok) return err = "[" + std::to_string(i) + "]: expected [time, value]", false;
    keys.push_back(key);
  }
  out.SetKeys(std::move(keys));
  return true;
}

Value FieldTraits<Fulmina::Curve>::ToValue(const Fulmina::Curve& c) {
  ValueArray a;
  for (const auto& k : c.keys()) a.push_back(Value(ValueArray{Value(double(k.time)), Value(double(k.value))}));
  return Value(std::move(a));
}

bool FieldTraits<Fulmina::CameraShakeProperties>::FromValue(const Value& v, Fulmina::CameraShakeProperties& out,
                                                            std::string& err) {
  if (!v.isObject()) return err = "expected {envelope, duration, amplitude, frequency, originatingPosition}", false;
  // Starting from a copy lets members absent from the Value keep what `out` already held.
  Fulmina::CameraShakeProperties p = out;
  for (const auto& [key, member] : v.asObject()) {
    bool ok = true;
    if (key == "envelope") ok = FieldTraits<Fulmina::Curve>::FromValue(member, p.envelope, err);
    else if (key == "duration") ok = FieldTraits<float>::FromValue(member, p.duration, err);
    else if (key == "amplitude") ok = FieldTraits<float>::FromValue(member, p.amplitude, err);
    else if (key == "frequency") ok = FieldTraits<float>::FromValue(member, p.frequency, err);
    else if (key == "originatingPosition") ok = FieldTraits<Vec3>::FromValue(member, p.originatingPosition, err);
    else ok = (err = "unknown member " + key, false);
    // Prefixing the member name builds a path to the fault, such as "envelope: [2]: expected
    // [time, value]".
    if (!ok) return err = key + ": " + err, false;
  }
  out = std::move(p);
  return true;
}

Value FieldTraits<Fulmina::CameraShakeProperties>::ToValue(const Fulmina::CameraShakeProperties& p) {
  return Value(ValueObject{{"envelope", FieldTraits<Fulmina::Curve>::ToValue(p.envelope)},
                           {"duration", Value(double(p.duration))},
                           {"amplitude", Value(double(p.amplitude))},
                           {"frequency", Value(double(p.frequency))},
                           {"originatingPosition", FieldTraits<Vec3>::ToValue(p.originatingPosition)}});
}

}  // namespace engine
