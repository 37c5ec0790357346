/*
 * Turns an engine Value into JSON by testing its storage for one alternative after another, and
 * recursing through arrays and objects. Handles are resolved during the call, so a dead one prints
 * as null, and so does a value that no branch recognises.
 */
#include "automation/value_json.h"

#include <charconv>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"

namespace engine {

namespace {
double Shortest(double d) {
  // Fields hold floats; print 0.4 rather than 0.4000000059604645.
  if (d == 0) return 0.0;  // no negative zero
  float f = float(d);
  // Only a double that is exactly a float is shortened. 0.1 stored as a double is returned
  // untouched, while 0.1f widened to 0.10000000149011612 goes through the text "0.1" and comes
  // back as 0.1.
  if (double(f) != d) return d;
  char buf[32];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f);
  if (ec != std::errc()) return d;
  double out = d;
  std::from_chars(buf, p, out);
  return out;
}
}  // namespace

nlohmann::json ValueToJson(const Value& v) {
  using nlohmann::json;
  const auto& s = v.storage();
  if (v.isNull()) return nullptr;
  if (auto* b = std::get_if<bool>(&s)) return *b;
  if (auto* i = std::get_if<int64_t>(&s)) return *i;
  if (auto* d = std::get_if<double>(&s)) return Shortest(*d);
  if (auto* str = std::get_if<std::string>(&s)) return *str;
  if (auto* a = std::get_if<AssetPath>(&s)) return json{{"asset", a->path}};
  if (auto* r = std::get_if<LocalRef>(&s)) return json{{"ref", r->id}};
  if (auto* h = std::get_if<Handle<Object>>(&s)) {
    Object* o = h->get();
    if (!o) return nullptr;
    if (auto* so = dynamic_cast<SceneObject*>(o)) return so->path();
    if (auto* c = dynamic_cast<Component*>(o))
      return json{{"component", c->typeName()}, {"object", c->object().path()}};
    return nullptr;
  }
  if (auto* b = std::get_if<Binding>(&s)) {
    json j = {{"component", b->component}, {"method", b->method}};
    Object* o = b->target.get();
    // A dead target, or one that is a component, leaves the "target" key out; component and method
    // are still printed.
    if (auto* so = dynamic_cast<SceneObject*>(o)) j["target"] = so->path();
    if (b->arg) j["arg"] = *b->arg;
    return j;
  }
  if (v.isArray()) {
    json a = json::array();
    for (const auto& x : v.asArray()) a.push_back(ValueToJson(x));
    return a;
  }
  if (v.isObject()) {
    json o = json::object();
    for (const auto& [k, x] : v.asObject()) o[k] = ValueToJson(x);
    return o;
  }
  return nullptr;
}

}  // namespace engine
