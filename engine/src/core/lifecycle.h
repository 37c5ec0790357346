/*
 * Takes components through their lifecycle callbacks, with flags on the component deciding whether
 * a step still applies. Create has to come first, because Enable does nothing until it has run.
 * Enable queues a component that has not started in pendingStart for a later Start. Disable undoes
 * Enable alone, so a component enabled again gets OnEnable but no second OnCreate or OnStart.
 */
#pragma once
// Private access to the lifecycle state of objects and components, for the engine's own files.
#include "core/engine_impl.h"
#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace engine {

// Everything that touches the private lifecycle state of objects and components.
class LifecycleDispatch {
 public:
  static void Create(Component& c) {
    if (c.created_ || c.destroyed() || !c.object().activeInHierarchy()) return;
    // Set before the callback, so a nested Create on the same component returns at once.
    c.created_ = true;
    Engine::Guarded("OnCreate", &c, [&] { c.OnCreate(); });
  }
  static void Enable(Engine::Impl& impl, Component& c) {
    if (!c.created_ || c.enabledCalled_ || c.destroyed() || !c.enabled_ || !c.object().activeInHierarchy()) return;
    c.enabledCalled_ = true;
    Engine::Guarded("OnEnable", &c, [&] { c.OnEnable(); });
    // Enabling twice before the start queues two entries; Start ignores the second because
    // started_ is set by then.
    if (!c.started_) impl.pendingStart.emplace_back(&c);
  }
  static void Disable(Component& c) {
    // Pairs with a delivered OnEnable and does not look at the active state, so it still works
    // after the object was deactivated.
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    Engine::Guarded("OnDisable", &c, [&] { c.OnDisable(); });
  }
  static void Start(Component& c) {
    // An inactive component leaves started_ false, so the next Enable queues it again.
    if (c.started_ || !c.isActiveAndEnabled()) return;
    c.started_ = true;
    Engine::Guarded("OnStart", &c, [&] { c.OnStart(); });
  }
  static bool HasHook(const Component& c, uint8_t hook) { return c.frameHooks_ & hook; }
  static bool Running(const Component* c) { return c && c->started_ && c->isActiveAndEnabled(); }
  static void Update(Component& c) {
    Engine::Guarded("OnUpdate", &c, [&] { c.OnUpdate(); });
  }
  static void LateUpdate(Component& c) {
    Engine::Guarded("OnLateUpdate", &c, [&] { c.OnLateUpdate(); });
  }
  static void PhysicsStep(Component& c) {
    Engine::Guarded("OnPhysicsStep", &c, [&] { c.OnPhysicsStep(); });
  }
  static void Destroyed(Component& c) {
    // A component that never got OnCreate gets no OnDestroy. created_ stays set, so the caller
    // must make this call once per component.
    if (c.created_) Engine::Guarded("OnDestroy", &c, [&] { c.OnDestroy(); });
  }
  static int& LiveIndex(Component& c) { return c.liveIndex_; }
  // Changes the flag without any callback; the caller has to run Enable or Disable to match.
  static void SetEnabledRaw(Component& c, bool e) { c.enabled_ = e; }
  static bool& Inert(SceneObject& o) { return o.inert_; }
  static bool& Persistent(SceneObject& o) { return o.persistent_; }
  static Scene*& SceneOf(SceneObject& o) { return o.scene_; }
  static std::vector<std::unique_ptr<Component>>& Components(SceneObject& o) { return o.components_; }
  static void SetTransform(SceneObject& o, Transform* t) { o.transform_ = t; }
  static void SetOwner(Component& c, SceneObject& o) { c.object_ = &o; }
  static void Release(Object& o) { o.ReleaseHandles(); }
  static void Detach(Transform& t) { t.DetachFromParent(); }
  static void SetTagLayerActive(SceneObject& o, const std::string& tag, int layer, bool active) {
    o.tag_ = tag;
    o.layer_ = layer;
    o.activeSelf_ = active;
    SceneObject::HierarchyChanged();
  }
  // The caller takes ownership of the raw pointer.
  static SceneObject* NewObject() { return new SceneObject(); }
};

}  // namespace engine
