#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/core/value.h"
#include "engine/prefs/pref_store.h"

namespace engine {

class Component;
class Template;
class SceneLoadOperation;
struct ObjectTreeDesc;
struct ObjectDesc;
struct BuildContext;

/// A subsystem that the frame loop drives at fixed points (physics, rendering, audio, window
/// events). Systems are owned by the engine and found by type.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// Step 1: read window and device events into the input state.
  virtual void OnFrameBegin() {}
  /// Step 3, once per fixed step, after every component's physics-step callback: advance the
  /// simulation by `dt` game seconds and deliver its notifications.
  virtual void OnPhysicsStep(float dt) { (void)dt; }
  /// Step 7: draw (or, headless, cull and run the before-rendering callbacks).
  virtual void OnRender() {}
  /// Step 8, after destruction and before a requested scene load is carried out.
  virtual void OnFrameEnd() {}
  /// A scene's optional sections ("render", "physics") are handed to the system that claims them.
  virtual bool OnSceneSection(const std::string& key, const Value& section) {
    (void)key, (void)section;
    return false;
  }
  /// Called when the active scene is about to be replaced.
  virtual void OnSceneUnload() {}
  /// Writes the next rendered frame to a PNG file. Systems that cannot render return false and
  /// leave `error` alone; the automation runner then reports "no renderer".
  virtual bool RequestScreenshot(const std::string& path, std::string& error) {
    (void)path, (void)error;
    return false;
  }
};

/// The loaded scene: its build index, name and root objects.
class Scene {
 public:
  int buildIndex = -1;
  std::string name;
  std::string path;
  std::vector<SceneObject*> roots() const;
  uint32_t id() const { return id_; }

 private:
  friend class Engine;
  uint32_t id_ = 0;
};

struct EngineOptions {
  /// Fixed real frame time for headless, offscreen and test runs; 0 means "measured".
  float fixedFrameTime = 1.0f / 60.0f;
};

/// The engine: object model, frame loop, scenes, and the state of one run (clock, input,
/// preference store), so two engines never share any of it. One instance is current at a time
/// (the game has one; each test makes its own); game code reaches it through the free functions
/// below and the static views `Time`, `Input` and `Prefs`.
class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The newest engine, or the one running a frame; when the current one is destroyed, the
  /// newest engine still alive. Current() aborts with a log line when there is none.
  static Engine& Current();
  static bool HasCurrent() { return current_ != nullptr; }
  /// The current engine or null; inline, as Time and Input ask on every read.
  static Engine* TryCurrent() { return current_; }
  /// Makes this engine the one the static views and free functions reach.
  void MakeCurrent();

  // ---- this run's preference store ----
  /// In memory until OpenPrefs names a file.
  PrefStore& prefs();
  /// Opens (or creates) the store file for this run; the store in use is closed first (its held
  /// changes get a last attempt to be written).
  void OpenPrefs(const std::string& filePath, PrefStoreOptions options = {});

  // ---- systems ----
  template <class S, class... Args>
  S& AddSystem(Args&&... args) {
    auto s = std::make_unique<S>(std::forward<Args>(args)...);
    S& ref = *s;
    AddSystemPtr(std::move(s));
    return ref;
  }
  template <class S>
  S* system() const {
    for (const auto& s : systems_)
      if (auto* p = dynamic_cast<S*>(s.get())) return p;
    return nullptr;
  }

  // ---- the frame ----
  /// Runs one frame with `realDeltaTime` seconds of real time (the fixed frame time when <= 0).
  void RunFrame(float realDeltaTime = 0);
  float fixedFrameTime() const { return options_.fixedFrameTime; }
  bool quitRequested() const { return quit_; }
  void RequestQuit() { quit_ = true; }

  // ---- objects ----
  /// A new empty object in the active scene (or under `parent`).
  SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
  /// Clones a template: builds the tree and runs OnCreate/OnEnable of its active components
  /// before returning.
  SceneObject* Instantiate(const Template& tmpl, Vec3 position, Quat rotation, Transform* parent = nullptr);
  SceneObject* Instantiate(const Template& tmpl, Transform* parent = nullptr);
  /// Clones a live object tree through the registry (fields copied, internal references remapped).
  SceneObject* Instantiate(const SceneObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
  /// Adds a component and runs its lifecycle as if it had been in the scene.
  template <class T>
  T* AddComponent(SceneObject& o) {
    return o.AddComponent<T>();
  }
  Component* AddComponentByName(SceneObject& o, std::string_view type);

  /// Destroys at the end of this frame, or after `delaySeconds` of game time.
  void Destroy(Object* target, float delaySeconds = 0);
  /// Destroys now (OnDisable/OnDestroy run before this returns). For singletons that remove a
  /// duplicate during its own creation.
  void DestroyImmediate(Object* target);
  void MarkPersistent(SceneObject& o);

  // ---- lookups ----
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Component* c : ComponentsMatching(typeid(T), &IsA<T>))
      if (includeInactive || c->isActiveAndEnabled()) return As<T>(c);
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : ComponentsMatching(typeid(T), &IsA<T>))
      if (includeInactive || c->isActiveAndEnabled()) out.push_back(As<T>(c));
    return out;
  }
  Component* FindComponentByTypeName(std::string_view type, bool includeInactive = false) const;
  /// First active object with the tag.
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
  /// Object path "Root/Child" among the loaded scenes' roots (active or not).
  SceneObject* FindByPath(std::string_view path) const;
  std::vector<SceneObject*> roots() const;

  // ---- messages ----
  /// Calls every handler registered under `name` by the object's components; none is fine.
  void SendMessage(SceneObject& target, std::string_view name, const Value& argument = {});
  /// Runs a registered operation by name on a component (what button bindings do).
  bool CallOperation(Component& c, std::string_view operation, std::optional<int> arg, std::string* error = nullptr);
  void Invoke(const Binding& binding);

  // ---- scenes ----
  /// The build list from assets/build.json.
  const std::vector<std::string>& buildScenes() const { return buildScenes_; }
  void SetBuildScenes(std::vector<std::string> paths) { buildScenes_ = std::move(paths); }
  bool LoadBuildList(std::string& error);
  /// Carried out at the end of the frame. False (and a log line) for an unknown index.
  bool LoadScene(int buildIndex);
  /// Parses and prepares on a worker thread; the objects are created on the main thread at the
  /// end of the frame in which the preparation finished.
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
  /// Loads at once (start-up and tests). False with a message, the current scene kept, on error.
  bool LoadSceneNow(int buildIndex, std::string* error = nullptr);
  /// Reads, parses and prepares a scene on a worker thread so that the next LoadSceneNow of it
  /// only waits for that work and builds the objects: start-up prepares the first scene while
  /// the window and renderer come up. Every type and asset loader must be registered first.
  /// Loading another scene, or another prefetch, drops the work.
  void PrefetchScene(int buildIndex);
  bool LoadSceneFile(const std::string& path, int buildIndex, std::string* error = nullptr);
  const Scene& activeScene() const { return *scene_; }
  /// Last scene-load error ("" when the last load worked).
  const std::string& lastLoadError() const { return lastLoadError_; }

  /// Everything registered by component types, for tools: one callback per live component.
  void ForEachComponent(const std::function<void(Component*)>& fn) const;
  size_t liveObjectCount() const;
  /// What this engine holds now, for leak checks: each returns to where it was once whatever
  /// was spawned has ended.
  struct Counts {
    size_t objects = 0, components = 0;
    size_t routines = 0, delayedCalls = 0, pendingDestroys = 0;
  };
  Counts counts() const;
  /// The live components that `match` accepts, in creation order, active or not. The list is
  /// kept per key and rebuilt only after components were added or destroyed, so lookups by type
  /// cost the matches, not every component. Valid until the next component is added or destroyed.
  using ComponentMatch = bool (*)(const Component*);
  const std::vector<Component*>& ComponentsMatching(std::type_index key, ComponentMatch match) const;

  /// Asks the systems for a screenshot of the next rendered frame; false when none can render.
  bool RequestScreenshot(const std::string& path, std::string& error);

  /// Runs a callback and turns an escaped empty-handle error into a log line naming `where`.
  static void Guarded(const char* hook, const Component* c, const std::function<void()>& fn);

 private:
  template <class T>
  static bool IsA(const Component* c) {
    return dynamic_cast<const T*>(c) != nullptr;
  }
  // The matching list holds only T's: a component type needs no second check, an interface
  // beside Component needs the cross cast.
  template <class T>
  static T* As(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
    else return dynamic_cast<T*>(c);
  }
  friend class SceneObject;
  friend class Component;
  friend class Transform;
  friend class RoutineScheduler;
  friend class SceneLoader;
  friend class LifecycleDispatch;
  struct Impl;
  void AddSystemPtr(std::unique_ptr<EngineSystem> s);
  void ComponentAdded(Component& c);
  friend class AsyncSceneLoad;
  bool CommitScene(std::shared_ptr<const ObjectTreeDesc> desc, int buildIndex, std::string* error);
  void EndOfFrame();
  void RunRoutines(Impl& im);
  void Compact();
  SceneObject* NewObject(const std::string& name, bool inert);
  SceneObject* BuildObject(const ObjectDesc& d, Transform* parent, BuildContext& ctx);
  void Activate(const std::vector<SceneObject*>& created);
  void Discard(const std::vector<SceneObject*>& created);
  static void RegisterTimeStatics();

  static inline Engine* current_ = nullptr;
  EngineOptions options_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::vector<std::string> buildScenes_;
  std::unique_ptr<Scene> scene_;
  std::string lastLoadError_;
  bool quit_ = false;
  std::unique_ptr<Impl> impl_;

 public:
  Impl& impl() { return *impl_; }
};

/// The asynchronous scene load. Progress runs from 0 to 1; `done` once the new scene's objects
/// exist.
class SceneLoadOperation {
 public:
  virtual ~SceneLoadOperation() = default;
  virtual float progress() const = 0;
  virtual bool done() const = 0;
  virtual bool failed() const = 0;
};

// ---- free functions on the current engine, for game code ----
inline SceneObject* Instantiate(const Template& t, Vec3 p, Quat r, Transform* parent = nullptr) {
  return Engine::Current().Instantiate(t, p, r, parent);
}
inline void Destroy(Object* target, float delaySeconds = 0) { Engine::Current().Destroy(target, delaySeconds); }
inline void DestroyImmediate(Object* target) { Engine::Current().DestroyImmediate(target); }
inline void KeepAcrossScenes(SceneObject& o) { Engine::Current().MarkPersistent(o); }
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return Engine::Current().FindObjectOfType<T>(includeInactive);
}
inline SceneObject* FindWithTag(std::string_view tag) { return Engine::Current().FindWithTag(tag); }
inline void SendMessage(SceneObject& o, std::string_view name, const Value& arg = {}) {
  Engine::Current().SendMessage(o, name, arg);
}

}  // namespace engine
