#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Value;
using ValueArray = std::vector<Value>;
/// Members of a JSON object, in file order (scene sections such as "render").
using ValueObject = std::vector<std::pair<std::string, Value>>;

/// A reference by id inside one scene or template file, resolved when the file is instantiated.
struct LocalRef {
  int id = 0;
  bool operator==(const LocalRef&) const = default;
};

/// A path of an asset (template, mesh, clip, ...) relative to the assets folder.
struct AssetPath {
  std::string path;
  bool operator==(const AssetPath&) const = default;
};

/// A button or listener binding from scene data: call `method` of the first component named
/// `component` on `target`, with `arg` when the operation takes an int.
struct Binding {
  Handle<Object> target;  // a SceneObject after resolution
  LocalRef targetRef;     // as read from the file
  std::string component;
  std::string method;
  std::optional<int> arg;
};

/// The engine's generic value: what scene files, templates and the automation runner read and
/// write through the component registry. Numbers are kept as int64 or double.
class Value {
 public:
  using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, LocalRef, AssetPath, Handle<Object>,
                               Binding, std::shared_ptr<ValueArray>, std::shared_ptr<ValueObject>>;

  Value() = default;
  Value(bool b) : v_(b) {}
  Value(int i) : v_(int64_t(i)) {}
  Value(int64_t i) : v_(i) {}
  Value(float f) : v_(double(f)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(LocalRef r) : v_(r) {}
  Value(AssetPath p) : v_(std::move(p)) {}
  Value(Handle<Object> h) : v_(h) {}
  Value(Binding b) : v_(std::move(b)) {}
  Value(ValueArray a) : v_(std::make_shared<ValueArray>(std::move(a))) {}
  Value(ValueObject o) : v_(std::make_shared<ValueObject>(std::move(o))) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isNumber() const { return std::holds_alternative<int64_t>(v_) || std::holds_alternative<double>(v_); }
  bool isString() const { return std::holds_alternative<std::string>(v_); }
  bool isArray() const { return std::holds_alternative<std::shared_ptr<ValueArray>>(v_); }
  bool isHandle() const { return std::holds_alternative<Handle<Object>>(v_); }
  bool isObject() const { return std::holds_alternative<std::shared_ptr<ValueObject>>(v_); }
  const ValueObject& asObject() const {
    static const ValueObject empty;
    auto* o = std::get_if<std::shared_ptr<ValueObject>>(&v_);
    return o && *o ? **o : empty;
  }
  /// A member of an object value; null when absent.
  const Value& operator[](std::string_view key) const {
    static const Value none;
    for (const auto& [k, v] : asObject())
      if (k == key) return v;
    return none;
  }
  bool has(std::string_view key) const {
    for (const auto& [k, v] : asObject())
      if (k == key) return true;
    return false;
  }

  bool asBool() const { return isBool() ? std::get<bool>(v_) : asNumber() != 0; }
  double asNumber() const {
    if (auto* i = std::get_if<int64_t>(&v_)) return double(*i);
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
    return 0;
  }
  const std::string& asString() const {
    static const std::string empty;
    auto* s = std::get_if<std::string>(&v_);
    return s ? *s : empty;
  }
  const ValueArray& asArray() const {
    static const ValueArray empty;
    auto* a = std::get_if<std::shared_ptr<ValueArray>>(&v_);
    return a && *a ? **a : empty;
  }
  template <class T>
  const T* get() const {
    return std::get_if<T>(&v_);
  }
  const Storage& storage() const { return v_; }

  /// Human-readable kind for error messages ("number", "string", ...).
  const char* kindName() const;

 private:
  Storage v_;
};

}  // namespace engine
