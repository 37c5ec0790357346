#pragma once
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/value.h"

namespace engine {

class SceneObject;
class Transform;
template <class C>
class TypeBuilder;
class Camera;
class Collider;
struct Collision;

/// Behaviour attached to a scene object. The engine calls the lifecycle hooks in this order:
/// OnCreate (once), OnEnable (after create and on every re-enable), OnStart (once, before the
/// first update), then every frame OnPhysicsStep (per fixed step), OnUpdate, OnLateUpdate;
/// OnDisable when disabled or deactivated, OnDestroy last.
class Component : public Object {
 public:
  ~Component() override;

  SceneObject& object() const { return *object_; }
  Transform& transform() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;
  /// The registered type name ("GameManager").
  std::string typeName() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;

  // Routines: owned by this component, ended when it or its object is destroyed.
  void StartRoutine(std::string name, Routine routine);
  void StartRoutine(Routine routine) { StartRoutine("", std::move(routine)); }
  void StopRoutine(std::string_view name);
  void StopAllRoutines();
  /// Calls the registered operation `operation` after `seconds` of game time.
  void Invoke(std::string_view operation, float seconds);
  void CancelInvoke(std::string_view operation = {});
  bool IsInvoking(std::string_view operation) const;

 protected:
  Component() = default;

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnPhysicsStep() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  /// After the physics step that found a new contact with another collider.
  virtual void OnCollisionBegin(const Collision&) {}
  /// After the physics step in which `other` entered one of this object's trigger colliders
  /// (or this object's collider entered another object's trigger).
  virtual void OnTriggerEnter(Collider& other) { (void)other; }
  /// Before `camera` renders this object's visible renderer, once per camera per frame.
  virtual void OnBeforeRender(Camera& camera) { (void)camera; }

 private:
  friend class Engine;
  friend class SceneObject;
  friend class LifecycleDispatch;
  friend class PhysicsDispatch;  // collision and trigger notifications
  friend class RenderDispatch;   // the renderer calls OnBeforeRender
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool destroyPending_ = false;
  int liveIndex_ = -1;  // position in the engine's component list
  // Which per-frame hooks the type overrides; the frame loop and the renderer skip the rest
  // (Transforms, renderers and colliders are most components and override none). All set when
  // unknown.
  uint8_t frameHooks_ = 0xFF;

 public:
  enum FrameHook : uint8_t { kHookUpdate = 1, kHookLateUpdate = 2, kHookPhysicsStep = 4, kHookBeforeRender = 8 };
  template <class T>
  static constexpr uint8_t FrameHooksOf();
  /// The per-frame hooks the frame loop still calls on this component.
  uint8_t frameHooks() const { return frameHooks_; }

 private:
  // A final class cannot be derived from to be probed; from here its inherited hooks can be named
  // (they are Component's own), an override declared public names a member of its class, and
  // one that cannot be named (protected or private in it) counts as overridden.
  template <class Member>
  static constexpr bool Inherited(Member) {
    return std::is_same_v<Member, void (Component::*)()> || std::is_same_v<Member, void (Component::*)(Camera&)>;
  }
  template <class T>
  static constexpr uint8_t FinalHooksOf() {
    uint8_t m = 0;
    if constexpr (requires { &T::OnUpdate; }) {
      if (!Inherited(&T::OnUpdate)) m |= kHookUpdate;
    } else {
      m |= kHookUpdate;
    }
    if constexpr (requires { &T::OnLateUpdate; }) {
      if (!Inherited(&T::OnLateUpdate)) m |= kHookLateUpdate;
    } else {
      m |= kHookLateUpdate;
    }
    if constexpr (requires { &T::OnPhysicsStep; }) {
      if (!Inherited(&T::OnPhysicsStep)) m |= kHookPhysicsStep;
    } else {
      m |= kHookPhysicsStep;
    }
    if constexpr (requires { &T::OnBeforeRender; }) {
      if (!Inherited(&T::OnBeforeRender)) m |= kHookBeforeRender;
    } else {
      m |= kHookBeforeRender;
    }
    return m;
  }
};

namespace detail {
// Names T's hooks from a class derived from it, where protected members are reachable. A hook
// that cannot be named (a private override) counts as overridden.
template <class T>
struct HookProbe : T {
  static constexpr uint8_t Mask() {
    uint8_t m = 0;
    if constexpr (requires { &HookProbe::OnUpdate; }) {
      if (!std::is_same_v<decltype(&HookProbe::OnUpdate), void (Component::*)()>) m |= Component::kHookUpdate;
    } else {
      m |= Component::kHookUpdate;
    }
    if constexpr (requires { &HookProbe::OnLateUpdate; }) {
      if (!std::is_same_v<decltype(&HookProbe::OnLateUpdate), void (Component::*)()>) m |= Component::kHookLateUpdate;
    } else {
      m |= Component::kHookLateUpdate;
    }
    if constexpr (requires { &HookProbe::OnBeforeRender; }) {
      if (!std::is_same_v<decltype(&HookProbe::OnBeforeRender), void (Component::*)(Camera&)>)
        m |= Component::kHookBeforeRender;
    } else {
      m |= Component::kHookBeforeRender;
    }
    if constexpr (requires { &HookProbe::OnPhysicsStep; }) {
      if (!std::is_same_v<decltype(&HookProbe::OnPhysicsStep), void (Component::*)()>) m |= Component::kHookPhysicsStep;
    } else {
      m |= Component::kHookPhysicsStep;
    }
    return m;
  }
};
}  // namespace detail

template <class T>
constexpr uint8_t Component::FrameHooksOf() {
  if constexpr (std::is_final_v<T>) return FinalHooksOf<T>();
  else return detail::HookProbe<T>::Mask();
}

}  // namespace engine

#include "engine/core/scene_object.h"

namespace engine {
template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return object_->GetComponentInChildren<T>(includeInactive);
}
}  // namespace engine
