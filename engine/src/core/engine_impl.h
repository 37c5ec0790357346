#pragma once
// Private state of the engine: object ownership, the component list the frame loop walks,
// destruction queues and the routine scheduler.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "core/time_state.h"
#include "engine/core/routine.h"
#include "engine/prefs/pref_store.h"
#include "input/input_state.h"

namespace engine {

struct FieldDesc {
  const FieldInfo* field = nullptr;
  Value value;
  std::string pointer;  // JSON pointer in the file, for messages
};

struct ComponentDesc {
  const TypeInfo* type = nullptr;
  int id = 0;
  bool enabled = true;
  bool hasEnabled = false;
  std::vector<FieldDesc> fields;
  std::string pointer;
};

struct ObjectDesc {
  int id = 0;
  std::string name = "Object";
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1};
  bool hasName = false, hasPosition = false, hasRotation = false, hasScale = false, hasActive = false, hasTag = false,
       hasLayer = false;
  std::shared_ptr<const Template> templ;  // a template instance
  std::vector<ComponentDesc> components;
  std::vector<ObjectDesc> children;
  /// A template instance's changes to objects of the template: each names an object by its
  /// `path` from the instance root ("" is the root) and sets its transform, flags and the fields
  /// of components it already has.
  std::vector<ObjectDesc> overrides;
  std::string path;  // of an override
  std::string pointer;
};

/// A parsed scene or template file.
struct ObjectTreeDesc {
  std::string file;
  std::vector<ObjectDesc> roots;
  std::vector<std::pair<std::string, Value>> sections;  // "render", "physics", ...
};

struct RoutineEntry {
  Routine::Handle handle;
  Handle<Component> owner;
  std::string name;
  bool stopped = false;
  bool running = false;
};

struct DelayedCall {
  Handle<Component> owner;
  std::string operation;
  double due = 0;
  bool cancelled = false;
};

struct PendingDestroy {
  Handle<Object> target;
  double due = 0;
};

struct Engine::Impl {
  std::vector<std::unique_ptr<SceneObject>> objects;  // creation order
  std::vector<Component*> live;                       // creation order; null once destroyed
  uint64_t liveGeneration = 0;                        // bumped whenever `live` changes
  uint64_t compactions = 0;                           // bumped when `live` is reordered
  // Positions in `live` of the components with a physics-step, update, late-update hook.
  std::vector<uint32_t> hookIndex[3];
  uint64_t hookGeneration = ~uint64_t(0);
  struct TypeList {
    uint64_t generation = ~uint64_t(0);
    std::vector<Component*> components;
  };
  std::unordered_map<std::type_index, TypeList> byType;
  std::vector<Handle<Component>> pendingStart;
  std::vector<PendingDestroy> destroyQueue;
  std::vector<std::unique_ptr<SceneObject>> graveyard;
  std::vector<std::unique_ptr<Component>> componentGraveyard;
  bool objectsRemoved = false;
  std::vector<RoutineEntry> routines;
  std::vector<DelayedCall> delayed;
  double accumulator = 0;
  int pendingLoad = -1;
  std::shared_ptr<class AsyncSceneLoad> asyncLoad;
  std::shared_ptr<class AsyncSceneLoad> prefetch;  // PrefetchScene's work, taken by LoadSceneNow
  Scene persistentScene;
  uint32_t nextSceneId = 1;

  // What this run keeps that the static views (Time, Input, Prefs) read and write.
  detail::TimeState clock;
  detail::InputState input;
  std::unique_ptr<PrefStore> prefs;  // made in memory on first use unless OpenPrefs named a file

  // Lifecycle steps, each idempotent.
  void RunCreate(Component& c);
  void RunEnable(Component& c);
  void RunDisable(Component& c);
  void Register(Component& c);
  void StopRoutinesOf(const Component& c);
};

/// Turns scene and template files into descriptions (callable on any thread).
bool ParseObjectTree(const std::string& file, const std::string& text, ObjectTreeDesc& out, std::string& error);
/// Loads every asset the description's fields refer to (callable on any thread).
/// Loads every asset the tree's fields name. With `threads` above 1 the loads share that many
/// threads (loaders are pure functions of their path, so the result is the same); `progress`
/// is then called from the calling thread only.
void PrepareObjectTree(const ObjectTreeDesc& desc, const std::function<void(size_t done, size_t total)>& progress,
                       int threads = 1, const std::atomic<bool>* stop = nullptr);
/// Threads for preparing a scene that nothing waits on frame by frame: the cores, at most four.
int PrepareThreads();
void RegisterTemplateLoader();

}  // namespace engine
