#pragma once
// The component registry: every component type lists its fields, public operations and message
// handlers once, in one place. The scene loader, templates, cloning and the automation runner
// all go through it.
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/value.h"

namespace engine {

class Component;

// ---- conversions between field types and Value ------------------------------------------------

template <class T, class = void>
struct FieldTraits;  // specialised below; an unsupported field type fails to compile

template <>
struct FieldTraits<bool> {
  static constexpr bool plain = true;
  static bool FromValue(const Value& v, bool& out, std::string& err) {
    if (!v.isBool() && !v.isNumber()) return err = "expected true or false", false;
    out = v.asBool();
    return true;
  }
  static Value ToValue(bool b) { return Value(b); }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr bool plain = true;
  static bool FromValue(const Value& v, T& out, std::string& err) {
    if (!v.isNumber()) return err = "expected a number", false;
    double d = v.asNumber();
    if (d != d) return err = "expected a number, got NaN", false;
    // Out-of-range numbers saturate instead of overflowing.
    if (d >= double(std::numeric_limits<T>::max())) out = std::numeric_limits<T>::max();
    else if (d <= double(std::numeric_limits<T>::min())) out = std::numeric_limits<T>::min();
    else out = T(d);
    return true;
  }
  static Value ToValue(T i) { return Value(int64_t(i)); }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static constexpr bool plain = true;
  static bool FromValue(const Value& v, T& out, std::string& err) {
    if (!v.isNumber()) return err = "expected a number", false;
    out = T(int(v.asNumber()));
    return true;
  }
  static Value ToValue(T e) { return Value(int64_t(e)); }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr bool plain = true;
  static bool FromValue(const Value& v, T& out, std::string& err) {
    if (!v.isNumber()) return err = "expected a number", false;
    double d = v.asNumber();
    // A double beyond the field's range has no value in it (converting would be undefined).
    if (!(d >= -double(std::numeric_limits<T>::max()) && d <= double(std::numeric_limits<T>::max())))
      return err = "number out of range", false;
    out = T(d);
    return true;
  }
  static Value ToValue(T f) { return Value(double(f)); }
};

template <>
struct FieldTraits<std::string> {
  static constexpr bool plain = true;
  static bool FromValue(const Value& v, std::string& out, std::string& err) {
    if (!v.isString()) return err = "expected a string", false;
    out = v.asString();
    return true;
  }
  static Value ToValue(const std::string& s) { return Value(s); }
};

bool ValueToFloats(const Value& v, float* out, int n, std::string& err);
Value FloatsToValue(const float* in, int n);

template <int N, class V>
struct VectorTraits {
  static constexpr bool plain = true;
  static bool FromValue(const Value& v, V& out, std::string& err) { return ValueToFloats(v, &out[0], N, err); }
  static Value ToValue(const V& in) { return FloatsToValue(&in[0], N); }
};
template <>
struct FieldTraits<Vec2> : VectorTraits<2, Vec2> {};
template <>
struct FieldTraits<Vec3> : VectorTraits<3, Vec3> {};
template <>
struct FieldTraits<Vec4> : VectorTraits<4, Vec4> {};

/// Colours read from [r, g, b, a] (0..1) or "#RRGGBBAA".
template <>
struct FieldTraits<Color> {
  static constexpr bool plain = true;
  static bool FromValue(const Value& v, Color& out, std::string& err);
  static Value ToValue(const Color& c);
};

/// Rotations read as Euler degrees [x, y, z] or a quaternion [x, y, z, w].
template <>
struct FieldTraits<Quat> {
  static constexpr bool plain = true;
  static bool FromValue(const Value& v, Quat& out, std::string& err);
  static Value ToValue(const Quat& q);
};

template <class T>
struct FieldTraits<Handle<T>> {
  static constexpr bool plain = false;
  static bool FromValue(const Value& v, Handle<T>& out, std::string& err) {
    if (v.isNull()) return out.reset(), true;
    auto* h = v.get<Handle<Object>>();
    if (!h) return err = "expected a reference", false;
    Object* o = h->get();
    if (!o) return out.reset(), true;
    if (auto* t = dynamic_cast<T*>(o)) return out = t, true;
    if constexpr (std::is_base_of_v<Component, T>) {
      // A reference to an object stands for its first component of the field's type.
      if (auto* so = dynamic_cast<SceneObject*>(o)) {
        if (T* c = so->template GetComponent<T>()) return out = c, true;
      }
    }
    if constexpr (std::is_same_v<T, SceneObject>) {
      if (auto* c = dynamic_cast<Component*>(o)) return out = &c->object(), true;
    }
    err = "the reference is not of the field's type";
    return false;
  }
  static Value ToValue(const Handle<T>& h) { return Value(Handle<Object>(h.get())); }
};

template <class A>
struct FieldTraits<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
  static constexpr bool plain = false;
  static bool FromValue(const Value& v, std::shared_ptr<A>& out, std::string& err) {
    if (v.isNull()) return out.reset(), true;
    auto* p = v.get<AssetPath>();
    if (!p) return err = "expected an asset path", false;
    out = Assets::Load<A>(p->path);  // a missing asset logs and stays empty
    return true;
  }
  static Value ToValue(const std::shared_ptr<A>& a) { return a ? Value(AssetPath{a->path}) : Value(); }
  static void Prepare(const Value& v) {
    if (auto* p = v.get<AssetPath>()) Assets::Load<A>(p->path);
  }
};

template <>
struct FieldTraits<Binding> {
  static constexpr bool plain = false;
  static bool FromValue(const Value& v, Binding& out, std::string& err) {
    auto* b = v.get<Binding>();
    if (!b) return err = "expected a binding {target, component, method}", false;
    out = *b;
    return true;
  }
  static Value ToValue(const Binding& b) { return Value(b); }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static constexpr bool plain = false;
  static bool FromValue(const Value& v, std::vector<T>& out, std::string& err) {
    if (!v.isArray()) return err = "expected an array", false;
    std::vector<T> result;
    for (size_t i = 0; i < v.asArray().size(); ++i) {
      T item{};
      if (!FieldTraits<T>::FromValue(v.asArray()[i], item, err)) {
        err = "[" + std::to_string(i) + "]: " + err;
        return false;
      }
      result.push_back(std::move(item));
    }
    out = std::move(result);
    return true;
  }
  static Value ToValue(const std::vector<T>& in) {
    ValueArray a;
    a.reserve(in.size());
    for (const auto& x : in) a.push_back(FieldTraits<T>::ToValue(x));
    return Value(std::move(a));
  }
  static void Prepare(const Value& v) {
    if constexpr (requires { FieldTraits<T>::Prepare(v); })
      for (const auto& item : v.asArray()) FieldTraits<T>::Prepare(item);
  }
};

// ---- type descriptions ----------------------------------------------------------------------

struct FieldInfo {
  std::string name;
  bool plain = true;  // settable with a plain value from the automation runner
  std::function<Value(const Component&)> get;
  std::function<bool(Component&, const Value&, std::string& error)> set;
  std::function<void(const Value&)> prepare;  // preloads assets on the loader thread; may be empty
};

struct OperationInfo {
  std::string name;
  bool takesInt = false;
  std::function<void(Component&, int)> call;
};

struct MessageInfo {
  std::string name;
  std::function<void(Component&, const Value&)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<Component*(SceneObject&)> create;  // adds a new component to the object
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  std::vector<MessageInfo> messages;

  const FieldInfo* field(std::string_view n) const;
  const OperationInfo* operation(std::string_view n) const;
  const MessageInfo* message(std::string_view n) const;
};

/// Static fields of a class, addressed by the automation runner as `static Class`.
struct StaticInfo {
  std::string name;
  struct Field {
    std::string name;
    std::function<Value()> get;
    std::function<bool(const Value&, std::string&)> set;  // empty for read-only fields
  };
  std::vector<Field> fields;
  const Field* field(std::string_view n) const;
};

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  /// Copies everything a base class registered (the base must be registered first).
  template <class B>
  TypeBuilder& base();

  /// A data member of C or of one of its bases.
  template <class F, class B>
  requires std::is_base_of_v<B, C> TypeBuilder& field(std::string name, F B::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.plain = FieldTraits<F>::plain;
    f.get = [member](const Component& c) { return FieldTraits<F>::ToValue(static_cast<const C&>(c).*member); };
    f.set = [member](Component& c, const Value& v, std::string& err) {
      return FieldTraits<F>::FromValue(v, static_cast<C&>(c).*member, err);
    };
    if constexpr (requires(const Value& v) { FieldTraits<F>::Prepare(v); })
      f.prepare = [](const Value& v) { FieldTraits<F>::Prepare(v); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  /// A field behind a getter and a setter (engine components that must notice changes).
  template <class F, class Get, class Set>
  TypeBuilder& property(std::string name, Get getter, Set setter) {
    FieldInfo f;
    f.name = std::move(name);
    f.plain = FieldTraits<F>::plain;
    f.get = [getter](const Component& c) { return FieldTraits<F>::ToValue(getter(static_cast<const C&>(c))); };
    f.set = [setter](Component& c, const Value& v, std::string& err) {
      F tmp{};
      if (!FieldTraits<F>::FromValue(v, tmp, err)) return false;
      setter(static_cast<C&>(c), tmp);
      return true;
    };
    if constexpr (requires(const Value& v) { FieldTraits<F>::Prepare(v); })
      f.prepare = [](const Value& v) { FieldTraits<F>::Prepare(v); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  /// A read-only value shown by `print` and checked by `expect`.
  template <class F, class Get>
  TypeBuilder& readonly(std::string name, Get getter) {
    FieldInfo f;
    f.name = std::move(name);
    f.plain = false;
    f.get = [getter](const Component& c) { return FieldTraits<F>::ToValue(getter(static_cast<const C&>(c))); };
    f.set = [n = f.name](Component&, const Value&, std::string& err) {
      err = "field " + n + " is read-only";
      return false;
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  /// A public operation that scene controls call: no argument, or one int.
  template <class B>
  requires std::is_base_of_v<B, C> TypeBuilder& operation(std::string name, void (B::*fn)()) {
    info_.operations.push_back({std::move(name), false, [fn](Component& c, int) { (static_cast<C&>(c).*fn)(); }});
    return *this;
  }
  template <class B>
  requires std::is_base_of_v<B, C> TypeBuilder& operation(std::string name, void (B::*fn)(int)) {
    info_.operations.push_back({std::move(name), true, [fn](Component& c, int a) { (static_cast<C&>(c).*fn)(a); }});
    return *this;
  }

  /// A handler for SendMessage under `name`.
  template <class B>
  requires std::is_base_of_v<B, C> TypeBuilder& message(std::string name, void (B::*fn)()) {
    info_.messages.push_back({std::move(name), [fn](Component& c, const Value&) { (static_cast<C&>(c).*fn)(); }});
    return *this;
  }
  template <class B>
  requires std::is_base_of_v<B, C> TypeBuilder& message(std::string name, void (B::*fn)(const Value&)) {
    info_.messages.push_back({std::move(name), [fn](Component& c, const Value& v) { (static_cast<C&>(c).*fn)(v); }});
    return *this;
  }

 private:
  TypeInfo& info_;
};

/// The program's types, not a run's state: one table for the process, the same for every engine,
/// filled by the Register*Types calls before or after an engine exists (registering again starts
/// a type's description afresh). What a run changes (clock, input, preferences, objects) belongs
/// to its Engine; the static fields listed here read and write through their own owners.
class Registry {
 public:
  /// Registers component type C under `name`; C provides `static void Reflect(TypeBuilder<C>&)`.
  template <class C>
  static TypeInfo& Add(std::string name) {
    TypeInfo& info = AddType(std::move(name), typeid(C));
    info.create = [](SceneObject& o) -> Component* { return o.template AddComponent<C>(); };
    TypeBuilder<C> builder(info);
    C::Reflect(builder);
    return info;
  }
  /// Registers the static fields of a class under `name`, e.g. "LevelInfo".
  static StaticInfo& AddStatic(std::string name);
  template <class F>
  static void StaticField(StaticInfo& s, std::string name, F* variable) {
    s.fields.push_back(
        {std::move(name), [variable] { return FieldTraits<F>::ToValue(*variable); },
         [variable](const Value& v, std::string& err) { return FieldTraits<F>::FromValue(v, *variable, err); }});
  }

  static const TypeInfo* Find(std::string_view name);
  static const TypeInfo* Find(std::type_index type);
  static const TypeInfo* Of(const Component& c);
  static const StaticInfo* FindStatic(std::string_view name);
  static std::vector<const TypeInfo*> All();

 private:
  static TypeInfo& AddType(std::string name, std::type_index type);
};

template <class C>
template <class B>
TypeBuilder<C>& TypeBuilder<C>::base() {
  static_assert(std::is_base_of_v<B, C>);
  if (const TypeInfo* b = Registry::Find(typeid(B))) {
    for (const auto& f : b->fields) info_.fields.push_back(f);
    for (const auto& o : b->operations) info_.operations.push_back(o);
    for (const auto& m : b->messages) info_.messages.push_back(m);
  }
  return *this;
}

}  // namespace engine
