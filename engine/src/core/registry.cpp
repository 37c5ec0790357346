/*
 * Stores descriptions of component types and static groups, and converts field values to and from
 * Value. AddType and AddStatic hand out a description for the caller to fill in, and the Find
 * functions return pointers to those same entries. Registering again empties an entry but keeps
 * its address, so pointers to the entry survive while pointers to its fields do not.
 */
#include "engine/core/registry.h"

#include <deque>
#include <map>

#include "engine/core/component.h"
#include "engine/core/log.h"

namespace engine {
namespace {
// The maps hold raw pointers into the deques, which push_back leaves valid; a vector would move
// its elements. std::less<> allows lookup by string_view without building a string.
struct RegistryState {
  std::deque<TypeInfo> types;  // stable addresses
  std::map<std::string, TypeInfo*, std::less<>> byName;
  std::map<std::type_index, TypeInfo*> byType;
  std::deque<StaticInfo> statics;
  std::map<std::string, StaticInfo*, std::less<>> staticsByName;
};
RegistryState& R() {
  static RegistryState r;
  return r;
}
}  // namespace

// Scans in order and returns the first match, or null. The pointer goes into the vector, so it
// lasts until the fields change.
const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
const OperationInfo* TypeInfo::operation(std::string_view n) const {
  for (const auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}
const MessageInfo* TypeInfo::message(std::string_view n) const {
  for (const auto& m : messages)
    if (m.name == n) return &m;
  return nullptr;
}
const StaticInfo::Field* StaticInfo::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

// The C++ type is the key: a second registration keeps the entry's first name and ignores the new
// one.
TypeInfo& Registry::AddType(std::string name, std::type_index type) {
  RegistryState& r = R();
  if (auto it = r.byType.find(type); it != r.byType.end()) {
    // Registering twice (tests that set up more than once) starts the description afresh.
    TypeInfo& existing = *it->second;
    existing.fields.clear();
    existing.operations.clear();
    existing.messages.clear();
    return existing;
  }
  r.types.push_back(TypeInfo{});
  TypeInfo& info = r.types.back();
  info.name = name;
  info.type = type;
  // If two types share a name, the name finds the later one, while both can still be found by
  // type.
  r.byName[name] = &info;
  r.byType[type] = &info;
  return info;
}

StaticInfo& Registry::AddStatic(std::string name) {
  RegistryState& r = R();
  if (auto it = r.staticsByName.find(name); it != r.staticsByName.end()) {
    it->second->fields.clear();
    return *it->second;
  }
  r.statics.push_back(StaticInfo{name, {}});
  r.staticsByName[name] = &r.statics.back();
  return r.statics.back();
}

const TypeInfo* Registry::Find(std::string_view name) {
  auto it = R().byName.find(name);
  return it == R().byName.end() ? nullptr : it->second;
}
const TypeInfo* Registry::Find(std::type_index type) {
  auto it = R().byType.find(type);
  return it == R().byType.end() ? nullptr : it->second;
}
// typeid yields the object's actual class and the match is exact, so an unregistered subclass
// gives null even if its base is registered.
const TypeInfo* Registry::Of(const Component& c) { return Find(std::type_index(typeid(c))); }
const StaticInfo* Registry::FindStatic(std::string_view name) {
  auto it = R().staticsByName.find(name);
  return it == R().staticsByName.end() ? nullptr : it->second;
}
// Lists the types in the order they were first registered.
std::vector<const TypeInfo*> Registry::All() {
  std::vector<const TypeInfo*> out;
  for (const auto& t : R().types) out.push_back(&t);
  return out;
}

// Fills out as it goes, so after a failure the first elements may already be overwritten.
bool ValueToFloats(const Value& v, float* out, int n, std::string& err) {
  const ValueArray& a = v.asArray();
  if (!v.isArray() || int(a.size()) != n) {
    err = "expected an array of " + std::to_string(n) + " numbers";
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!a[i].isNumber()) {
      err = "expected an array of " + std::to_string(n) + " numbers";
      return false;
    }
    double d = a[i].asNumber();
    // Written so that NaN fails as well; the limit lies below the largest float, about 3.4e38, so
    // the cast cannot overflow.
    if (!(d >= -3.0e38 && d <= 3.0e38)) {
      err = "number out of range";
      return false;
    }
    out[i] = float(d);
  }
  return true;
}

Value FloatsToValue(const float* in, int n) {
  ValueArray a;
  for (int i = 0; i < n; ++i) a.push_back(Value(double(in[i])));
  return Value(std::move(a));
}

// Accepts a hex string or an array of three or four numbers, with alpha 1 when it is left out. On
// failure out keeps its old value.
bool FieldTraits<Color>::FromValue(const Value& v, Color& out, std::string& err) {
  if (v.isString()) {
    if (ParseHtmlColor(v.asString(), out)) return true;
    err = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"";
    return false;
  }
  const ValueArray& a = v.asArray();
  if (v.isArray() && (a.size() == 3 || a.size() == 4)) {
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < a.size(); ++i) {
      if (!a[i].isNumber()) return err = "expected colour components as numbers", false;
      // Not limited to 0..1, so an array can hold brighter values than a hex string.
      c[i] = float(a[i].asNumber());
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  err = "expected a colour \"#RRGGBBAA\" or [r, g, b, a]";
  return false;
}
// Writes four numbers even if the colour was read from a hex string.
Value FieldTraits<Color>::ToValue(const Color& c) {
  float f[4] = {c.r, c.g, c.b, c.a};
  return FloatsToValue(f, 4);
}

// The array length picks the form: three numbers are Euler degrees, four are a quaternion.
bool FieldTraits<Quat>::FromValue(const Value& v, Quat& out, std::string& err) {
  const ValueArray& a = v.asArray();
  if (v.isArray() && a.size() == 3) {
    Vec3 e;
    if (!ValueToFloats(v, &e[0], 3, err)) return false;
    out = EulerDegrees(e);
    return true;
  }
  if (v.isArray() && a.size() == 4) {
    float q[4];
    if (!ValueToFloats(v, q, 4, err)) return false;
    // The array has w last but the Quat constructor takes it first. Normalising lets any non-zero
    // length through: [0, 0, 0, 2] becomes the identity.
    out = glm::normalize(Quat(q[3], q[0], q[1], q[2]));
    return true;
  }
  err = "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]";
  return false;
}
// Writes Euler degrees whatever form was read, wrapped to 0..360: a turn of -90 about y comes back
// as 270, the same rotation in other numbers.
Value FieldTraits<Quat>::ToValue(const Quat& q) {
  Vec3 e = ToEulerDegrees(q);
  return FloatsToValue(&e[0], 3);
}

}  // namespace engine
