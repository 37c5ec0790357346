#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace engine {

/// Base of everything a handle can point at (scene objects and components). Each object owns a
/// slot in a process-wide table; destroying it bumps the slot's generation, so every handle to
/// it reads as empty from that moment on, even while its memory is still around.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t slot() const { return slot_; }
  uint32_t generation() const { return generation_; }
  /// True once the object has been destroyed (its handles are empty).
  bool destroyed() const { return released_; }

  /// Looks up a live object; nullptr for a destroyed or never-valid slot/generation pair.
  static Object* Lookup(uint32_t slot, uint32_t generation);
  /// Number of live objects in the table (for tests and leak checks).
  static size_t LiveCount();

 protected:
  /// Empties every handle to this object. Called by the engine when the object is destroyed.
  void ReleaseHandles();
  friend class Engine;
  friend class LifecycleDispatch;

 private:
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
  bool released_ = false;
};

/// Thrown when code dereferences an empty handle. The engine catches it around every callback,
/// logs the handle's type and the callback that did it, and carries on with the next callback.
class EmptyHandleError : public std::logic_error {
 public:
  explicit EmptyHandleError(const std::string& what) : std::logic_error(what) {}
};

[[noreturn]] void ThrowEmptyHandle(const std::type_info& type);

/// A reference to an Object that reads as empty once the target is destroyed.
/// Cheap to copy; checked on every use.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) {  // NOLINT: implicit on purpose, handles replace raw pointers across systems
    if (p) {
      slot_ = p->slot();
      generation_ = p->generation();
    }
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : Handle(other.get()) {}

  /// The target, or nullptr when it was destroyed or never set.
  T* get() const {
    Object* o = Object::Lookup(slot_, generation_);
    return static_cast<T*>(o);
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    if (!p) ThrowEmptyHandle(typeid(T));
    return p;
  }
  T& operator*() const { return *operator->(); }

  /// The target as another type (nullptr if it is not one).
  template <class U>
  U* as() const {
    return dynamic_cast<U*>(get());
  }

  bool operator==(const Handle& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  void reset() { slot_ = generation_ = 0; }
  uint64_t key() const { return (uint64_t(slot_) << 32) | generation_; }

 private:
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;  // generation 0 is never valid
};

}  // namespace engine
