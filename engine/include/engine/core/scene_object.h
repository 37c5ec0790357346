#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Component;
class Transform;
class Scene;

/// A node of a scene: name, tag, layer, active flag, a transform and an ordered list of
/// components. Created and destroyed through the engine (scenes, templates, Instantiate).
class SceneObject final : public Object {
 public:
  ~SceneObject() override;

  std::string name;
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  /// 0..31, names in assets/settings/layers.json.
  int layer() const { return layer_; }
  void SetLayer(int layer);

  Transform& transform() const { return *transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  /// Call after changing an active flag or a parent outside SetActive/SetParent.
  static void HierarchyChanged() { ++hierarchyEpoch_; }
  /// Activating runs OnCreate (first time), OnEnable of the components below that become
  /// active; deactivating runs OnDisable.
  void SetActive(bool active);

  template <class T>
  T* AddComponent();
  template <class T>
  T* GetComponent() const;
  /// This object first, then its children depth first in hierarchy order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponents() const;
  /// The nearest component of the type on this object or its ancestors.
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// The first component whose registered type name is `type` (or derives from it).
  Component* FindComponentByName(std::string_view type) const;

  /// Hierarchy helpers that need no complete Transform type.
  size_t childCount() const;
  SceneObject* child(size_t index) const;
  SceneObject* parentObject() const;

  /// "Root/Child/Grandchild", as the automation runner addresses objects.
  std::string path() const;
  Scene* scene() const { return scene_; }

 private:
  friend class Engine;
  friend class LifecycleDispatch;
  SceneObject() = default;
  Component* AddComponentPtr(std::unique_ptr<Component> c);

  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  // activeInHierarchy walks the parents; the answer is kept until any object's active flag or
  // parent changes (the epoch moves), which is rare next to how often the frame loop asks.
  static inline uint64_t hierarchyEpoch_ = 1;
  mutable uint64_t activeStamp_ = 0;
  mutable bool activeCache_ = false;
  bool persistent_ = false;  // survives scene loads
  bool inert_ = false;       // built but not yet part of the running scene
  bool destroyPending_ = false;
  Scene* scene_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

template <class T>
T* SceneObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>);
  auto c = std::unique_ptr<Component>(new T());
  c->frameHooks_ = Component::FrameHooksOf<T>();
  return static_cast<T*>(AddComponentPtr(std::move(c)));
}

template <class T>
T* SceneObject::GetComponent() const {
  for (const auto& c : components_)
    if (!c->destroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (!c->destroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (size_t i = 0, n = childCount(); i < n; ++i)
    if (T* t = child(i)->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (size_t i = 0, n = childCount(); i < n; ++i)
    for (T* t : child(i)->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (const SceneObject* o = this; o; o = o->parentObject())
    if (T* c = o->GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace engine
