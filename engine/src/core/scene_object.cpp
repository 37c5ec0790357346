/*
 * Keeps an object's active state and its component list, and runs component callbacks when the
 * effective active state flips. Questions about parents and children go through the Transform,
 * which holds the links. The effective state is cached per object and compared with a shared
 * epoch, so code that changes activeSelf_ or a parent link has to call HierarchyChanged() before
 * anyone reads the state again.
 */
#include "engine/core/scene_object.h"

#include "core/engine_impl.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"

namespace engine {

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Line("Layer " + std::to_string(layer) + " out of range for " + name);
    return;
  }
  layer_ = layer;
}

bool SceneObject::activeInHierarchy() const {
  if (destroyed()) return false;
  if (activeStamp_ != hierarchyEpoch_) {
    bool active = true;
    // The walk ends at the first inactive ancestor: an active object under an inactive parent is
    // inactive.
    for (const Transform* t = transform_; t && active; t = t->parent()) active = t->object().activeSelf_;
    activeCache_ = active;
    activeStamp_ = hierarchyEpoch_;
  }
  return activeCache_;
}

size_t SceneObject::childCount() const { return transform_->childCount(); }
SceneObject* SceneObject::child(size_t index) const {
  Transform* t = transform_->GetChild(index);
  return t ? &t->object() : nullptr;
}
SceneObject* SceneObject::parentObject() const {
  return transform_->parent() ? &transform_->parent()->object() : nullptr;
}

namespace {
void CollectSubtree(SceneObject& o, std::vector<SceneObject*>& out) {
  out.push_back(&o);
  for (Transform* c : o.transform().children()) CollectSubtree(c->object(), out);
}
}  // namespace

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active || destroyed()) return;
  // Read before the flag changes: under an inactive parent both readings are false, and no
  // callbacks run.
  bool was = activeInHierarchy();
  activeSelf_ = active;
  HierarchyChanged();
  bool now = activeInHierarchy();
  if (was == now || !Engine::HasCurrent()) return;
  Engine::Impl& impl = Engine::Current().impl();
  std::vector<SceneObject*> subtree;
  CollectSubtree(*this, subtree);
  // Handles, collected before the first callback, because a callback may destroy components or
  // alter the tree.
  std::vector<Handle<Component>> comps;
  for (SceneObject* o : subtree)
    for (auto& c : o->components_) comps.emplace_back(c.get());
  for (auto& h : comps) {
    Component* c = h.get();
    // An earlier callback may have switched the state back. On activation this also skips children
    // whose own flag is off.
    if (!c || c->object().activeInHierarchy() != now) continue;
    if (now) {
      impl.RunCreate(*c);
      // RunCreate may have destroyed the component, so the handle is tested again.
      if (h) impl.RunEnable(*c);
    } else {
      impl.RunDisable(*c);
      impl.StopRoutinesOf(*c);
    }
  }
}

Component* SceneObject::AddComponentPtr(std::unique_ptr<Component> c) {
  c->object_ = this;
  components_.push_back(std::move(c));
  Component* raw = components_.back().get();
  // Objects being built from a file get their lifecycle once the whole tree exists.
  if (!inert_ && Engine::HasCurrent()) Engine::Current().ComponentAdded(*raw);
  return raw;
}

Component* SceneObject::FindComponentByName(std::string_view type) const {
  const TypeInfo* wanted = Registry::Find(type);
  for (const auto& c : components_) {
    if (c->destroyed()) continue;
    const TypeInfo* t = Registry::Of(*c);
    if (t && t->name == type) return c.get();
  }
  // A base type name matches derived components too (when the base is registered).
  if (wanted) {
    for (const auto& c : components_) {
      if (c->destroyed()) continue;
      const Component& component = *c;
      if (std::type_index(typeid(component)) == wanted->type) return c.get();
    }
  }
  return nullptr;
}

// Prepends each ancestor: C under B under root A gives "A/B/C".
std::string SceneObject::path() const {
  std::string p = name;
  for (const Transform* t = transform_->parent(); t; t = t->parent()) p = t->object().name + "/" + p;
  return p;
}

}  // namespace engine
