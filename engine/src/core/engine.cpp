/*
 * Runs the game loop and owns the scene objects, components, routines and delayed calls that take
 * part in it. RunFrame advances the clock, then goes through activation, fixed steps, updates,
 * routines, late updates and rendering, and closes with EndOfFrame. New components enter the live
 * list through Register, and the hook walk and type lookups cache what they find there.
 * DestroyImmediate runs the closing hooks and blanks the list entry, while the memory waits for
 * Compact. liveGeneration tells the caches when to rebuild, and compactions tells a running walk
 * that positions have shifted.
 */
#include "engine/core/engine.h"

#include <algorithm>

#include "core/engine_impl.h"
#include "core/lifecycle.h"
#include "core/scene_load.h"
#include "core/time_state.h"
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"

namespace engine {
namespace {
std::vector<Engine*> g_alive;        // creation order
constexpr double kFixedStep = 0.02;  // game seconds per physics step
constexpr double kStepTolerance = 2e-6;
constexpr int kMaxDestroyPasses = 16;

bool Runs(Component* c, uint8_t hook) {
  return c && LifecycleDispatch::HasHook(*c, hook) && LifecycleDispatch::Running(c);
}

// Calls one hook on every running component that overrides it, in creation order. The indices
// of those components are kept until the component list changes; a component added meanwhile
// has not started (it would not run yet anyway). If the list is compacted during the walk (a
// scene replaced from inside a hook), the rest of the walk reads the list itself, as before.
template <class Impl, class Call>
void RunHook(Impl& im, int which, uint8_t bit, Call call) {
  if (im.hookGeneration != im.liveGeneration) {
    for (auto& list : im.hookIndex) list.clear();
    // The order must match the `which` numbers RunFrame passes: 0 for the physics step, 1 for
    // update, 2 for late update.
    const uint8_t bits[3] = {Component::kHookPhysicsStep, Component::kHookUpdate, Component::kHookLateUpdate};
    for (size_t i = 0; i < im.live.size(); ++i)
      if (Component* c = im.live[i])
        for (int k = 0; k < 3; ++k)
          if (LifecycleDispatch::HasHook(*c, bits[k])) im.hookIndex[k].push_back(uint32_t(i));
    im.hookGeneration = im.liveGeneration;
  }
  // Adding or destroying a component changes liveGeneration but moves no entry, so the walk can go
  // on. Only a compaction shifts positions, and that is what is watched here.
  const uint64_t compactions = im.compactions;
  const std::vector<uint32_t>& list = im.hookIndex[which];
  for (size_t k = 0; k < list.size(); ++k) {
    // Only a hook called by this loop can change the count, so k is at least 1 here and list[k -
    // 1] exists.
    if (im.compactions != compactions) {
      // Indices are stale: finish like the plain walk, after the last index reached.
      for (size_t i = list[k - 1] + 1; i < im.live.size(); ++i)
        if (Runs(im.live[i], bit)) call(*im.live[i]);
      return;
    }
    Component* c = im.live[list[k]];
    if (Runs(c, bit)) call(*c);
  }
}
}  // namespace

void Engine::Impl::RunCreate(Component& c) { LifecycleDispatch::Create(c); }
void Engine::Impl::RunEnable(Component& c) { LifecycleDispatch::Enable(*this, c); }
void Engine::Impl::RunDisable(Component& c) { LifecycleDispatch::Disable(c); }
void Engine::Impl::Register(Component& c) {
  int& index = LifecycleDispatch::LiveIndex(c);
  // A component already in the list keeps its place, so registering twice does not make its hooks
  // run twice.
  if (index >= 0) return;
  index = int(live.size());
  live.push_back(&c);
  ++liveGeneration;
}
void Engine::Impl::StopRoutinesOf(const Component& c) {
  for (auto& r : routines)
    if (r.owner.get() == &c) r.stopped = true;
}

// ---- construction ------------------------------------------------------------------------------

Engine::Engine(EngineOptions options) : options_(options), impl_(std::make_unique<Impl>()) {
  g_alive.push_back(this);
  current_ = this;
  scene_ = std::make_unique<Scene>();
  scene_->id_ = impl_->nextSceneId++;
  if (!Registry::Find(typeid(Transform))) {
    TypeInfo& t = Registry::Add<Transform>("Transform");
    // Asking for a Transform by name hands back the one the object was born with, so an object
    // never gets a second.
    t.create = [](SceneObject& o) -> Component* { return &o.transform(); };
  }
  RegisterTemplateLoader();
  // Once per process: the fields are views onto whichever engine is current.
  if (!Registry::FindStatic("Time")) RegisterTimeStatics();
}

void Engine::RegisterTimeStatics() {
  // Scripts read and set the clock as `static Time`.
  StaticInfo& s = Registry::AddStatic("Time");
  s.fields.push_back({"timeScale", [] { return Value(double(Time::timeScale())); },
                      [](const Value& v, std::string& err) {
                        if (!v.isNumber()) return err = "expected a number", false;
                        Time::SetTimeScale(float(v.asNumber()));
                        return true;
                      }});
  s.fields.push_back({"time", [] { return Value(Time::timeAsDouble()); }, nullptr});
  s.fields.push_back({"deltaTime", [] { return Value(double(Time::deltaTime())); }, nullptr});
  s.fields.push_back({"unscaledDeltaTime", [] { return Value(double(Time::unscaledDeltaTime())); }, nullptr});
  s.fields.push_back({"fixedDeltaTime", [] { return Value(double(Time::fixedDeltaTime())); }, nullptr});
  s.fields.push_back({"frameCount", [] { return Value(int64_t(Time::frameCount())); }, nullptr});
}

// Tears down in dependency order: hooks run while clock, systems and preferences still exist, then
// the coroutine frames go, then the objects they may refer to, then the systems from the last
// added to the first.
Engine::~Engine() {
  if (impl_->asyncLoad) impl_->asyncLoad->Abandon();
  if (impl_->prefetch) impl_->prefetch->Abandon();
  Engine* before = current_;
  current_ = this;  // the teardown's callbacks reach this engine's objects, clock and store
  // roots() returns a copy, so destroying objects does not disturb this loop.
  for (SceneObject* root : roots()) DestroyImmediate(root);
  for (auto& r : impl_->routines)
    if (r.handle) r.handle.destroy();
  impl_->routines.clear();
  impl_->objects.clear();
  impl_->graveyard.clear();
  while (!systems_.empty()) systems_.pop_back();
  // Last, so that what the objects and systems wrote on their way out is kept.
  impl_->prefs.reset();
  std::erase(g_alive, this);
  // Hands "current" back to the engine that had it. If this engine was current itself, the newest
  // one still alive takes over, or none.
  current_ = before != this ? before : g_alive.empty() ? nullptr : g_alive.back();
}

Engine& Engine::Current() {
  if (!current_) {
    Log::Line("No engine exists");
    std::abort();
  }
  return *current_;
}
void Engine::MakeCurrent() { current_ = this; }

PrefStore& Engine::prefs() {
  // Without a call to OpenPrefs, the first use creates a store under ":memory:", so callers always
  // get a valid reference.
  if (!impl_->prefs) impl_->prefs = std::make_unique<PrefStore>(":memory:");
  return *impl_->prefs;
}

void Engine::OpenPrefs(const std::string& filePath, PrefStoreOptions options) {
  // The old store is closed before the new one is constructed; a plain assignment would have both
  // open for a moment, possibly on the same file.
  impl_->prefs.reset();
  impl_->prefs = std::make_unique<PrefStore>(filePath, std::move(options));
}

void Engine::AddSystemPtr(std::unique_ptr<EngineSystem> s) { systems_.push_back(std::move(s)); }

// Keeps one failing hook from ending the frame: a std::exception is logged with component, object
// path and hook name. Other thrown types pass through. The path is left out if the hook destroyed
// its own component.
void Engine::Guarded(const char* hook, const Component* c, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    std::string who = c ? c->typeName() : std::string("engine");
    if (c && !c->destroyed()) who += " on " + c->object().path();
    Log::Line(std::string(e.what()) + " in " + who + " " + hook);
  }
}

// ---- the frame -----------------------------------------------------------------------------------

void Engine::RunFrame(float realDeltaTime) {
  current_ = this;
  Impl& im = *impl_;
  detail::TimeState& clock = im.clock;
  // Zero or a negative time asks for a default step: the configured fixed frame time, or else 1/60
  // s.
  if (realDeltaTime <= 0) realDeltaTime = options_.fixedFrameTime > 0 ? options_.fixedFrameTime : 1.0f / 60.0f;
  // The cap applies after scaling and only to game time, so unscaledTime still follows the real
  // clock through a long stall. With timeScale 0 game time stands still, but updates run with a
  // deltaTime of 0.
  float scaled = std::min(realDeltaTime * clock.timeScale, Time::kMaxSimulatedPerFrame);
  clock.unscaledDeltaTime = realDeltaTime;
  clock.deltaTime = scaled;
  // The first frame seeds the average. Later each frame counts for a fifth: from 0.016, a frame of
  // 0.026 gives 0.0128 + 0.0052 = 0.018.
  clock.smoothDeltaTime = clock.frameCount == 0 ? scaled : clock.smoothDeltaTime * 0.8f + scaled * 0.2f;
  clock.frameCount++;
  clock.time += scaled;
  clock.unscaledTime += realDeltaTime;

  // 1. Window and device events into the input state.
  for (auto& s : systems_) s->OnFrameBegin();

  // 2. First activation.
  while (!im.pendingStart.empty()) {
    // Swapped out because a Start may queue further components. The outer loop picks those up too,
    // so they are started before this frame's steps and updates.
    std::vector<Handle<Component>> batch;
    batch.swap(im.pendingStart);
    for (auto& h : batch)
      if (Component* c = h.get()) LifecycleDispatch::Start(*c);
  }

  // 3. Fixed steps.
  im.accumulator += scaled;
  // Frame times arrive in single precision: allow for their rounding so that five frames of
  // 0.02 s are five steps, not four.
  while (im.accumulator >= kFixedStep - kStepTolerance) {
    // The remainder carries over. At 1/60 s per frame, the first frame runs no step and the next
    // five run one each, which makes five steps in 0.1 s. The tolerance can leave the accumulator
    // a hair below zero.
    im.accumulator -= kFixedStep;
    clock.inPhysicsStep = true;
    RunHook(im, 0, Component::kHookPhysicsStep, [](Component& c) { LifecycleDispatch::PhysicsStep(c); });
    for (auto& s : systems_) s->OnPhysicsStep(float(kFixedStep));
    clock.inPhysicsStep = false;
  }

  // 4. Per-frame updates.
  RunHook(im, 1, Component::kHookUpdate, [](Component& c) { LifecycleDispatch::Update(c); });

  // 5. Routines and delayed calls.
  RunRoutines(im);

  // 6. Late updates.
  RunHook(im, 2, Component::kHookLateUpdate, [](Component& c) { LifecycleDispatch::LateUpdate(c); });

  // 7. Cameras and UI.
  for (auto& s : systems_) s->OnRender();

  // 8. Destruction, then a requested scene load.
  EndOfFrame();
  // Comes last, after hooks, systems and any scene load have had this frame's input.
  Input::EndFrame();
}

void Engine::RunRoutines(Impl& im) {
  double now = Time::timeAsDouble();
  int64_t frame = Time::frameCount();
  size_t count = im.routines.size();  // routines started in here wait for the next frame
  for (size_t i = 0; i < count; ++i) {
    // Entries are reached by index throughout, since a resumed routine may start others and make
    // the vector reallocate.
    if (im.routines[i].stopped || im.routines[i].running) continue;
    Component* owner = im.routines[i].owner.get();
    Routine::Handle h = im.routines[i].handle;
    if (!owner || h.done()) {
      im.routines[i].stopped = true;
      continue;
    }
    // The promise lives in the coroutine's own frame, so this reference stays good even if the
    // list of entries moves during resume.
    auto& p = h.promise();
    // Both conditions must hold: a later frame than wakeFrame, and the wake time reached. A
    // routine with wakeFrame 10 is passed over in frame 10 and resumes in frame 11 at the
    // earliest.
    if (frame <= p.wakeFrame || now < p.wakeTime) continue;
    im.routines[i].running = true;
    h.resume();
    im.routines[i].running = false;
    if (p.error) {
      try {
        std::rethrow_exception(p.error);
      } catch (const std::exception& e) {
        Log::Line(std::string(e.what()) + " in routine " + im.routines[i].name + " of " +
                  (im.routines[i].owner ? im.routines[i].owner->typeName() : std::string("a destroyed component")));
      }
      im.routines[i].stopped = true;
    }
  }
  auto finished = [](RoutineEntry& r) {
    // A running routine is kept even if stopped, because destroying a coroutine that is not
    // suspended is undefined behaviour. The first sweep after it suspends removes it.
    if (r.running) return false;
    if (r.stopped || !r.owner || r.handle.done()) {
      r.handle.destroy();
      return true;
    }
    return false;
  };
  std::erase_if(im.routines, finished);

  // The count is fixed beforehand, so an operation that schedules itself again with no delay runs
  // once per frame instead of looping here.
  size_t calls = im.delayed.size();
  for (size_t i = 0; i < calls; ++i) {
    if (im.delayed[i].cancelled || im.delayed[i].due > now + 1e-9) continue;
    // Marked as spent before the call, so IsInvoking no longer counts it while the operation runs,
    // and a nested pass cannot call it again.
    im.delayed[i].cancelled = true;
    Component* owner = im.delayed[i].owner.get();
    if (!owner) continue;
    std::string op = im.delayed[i].operation;  // the list may grow during the call
    CallOperation(*owner, op, std::nullopt);
  }
  std::erase_if(im.delayed, [](const DelayedCall& d) { return d.cancelled || !d.owner; });
}

void Engine::EndOfFrame() {
  Impl& im = *impl_;
  double now = Time::timeAsDouble();
  // Destroy hooks may ask for more destruction; the next pass handles it in the same frame. The
  // limit of 16 passes stops an endless chain, and what is left waits for the next frame.
  for (int pass = 0; pass < kMaxDestroyPasses && !im.destroyQueue.empty(); ++pass) {
    std::vector<Handle<Object>> due;
    std::vector<PendingDestroy> keep;
    for (auto& e : im.destroyQueue) {
      if (!e.target) continue;
      if (e.due <= now + 1e-9) due.push_back(e.target);
      else keep.push_back(e);
    }
    // Swapped before anything is destroyed, so requests made by the hooks land in the live queue
    // and are not overwritten.
    im.destroyQueue.swap(keep);
    if (due.empty()) break;
    for (auto& h : due)
      if (Object* o = h.get()) DestroyImmediate(o);
  }
  for (auto& s : systems_) s->OnFrameEnd();
  Compact();

  if (im.asyncLoad) {
    im.asyncLoad->Advance();
    if (im.asyncLoad->ReadyToCommit()) {
      auto op = im.asyncLoad;
      // The slot is emptied before the commit while op keeps the load alive, so a new load
      // requested during Commit is not wiped out afterwards.
      im.asyncLoad.reset();
      std::string error;
      op->Commit(*this);
    }
  }
  if (im.pendingLoad >= 0) {
    int index = im.pendingLoad;
    // Cleared first, so a hook that requests another scene during this load has its request kept
    // for a later frame. A negative index means that nothing is pending.
    im.pendingLoad = -1;
    LoadSceneNow(index);
  }
}

// Closes the gaps left by destruction and frees the memory. It moves entries of the live list, so
// both counters change and the stored positions are rewritten. Raw pointers to destroyed objects
// are invalid afterwards, whereas handles can be tested.
void Engine::Compact() {
  Impl& im = *impl_;
  if (!im.objectsRemoved) return;
  im.objectsRemoved = false;
  std::erase(im.live, nullptr);
  ++im.liveGeneration;
  ++im.compactions;
  for (size_t i = 0; i < im.live.size(); ++i) LifecycleDispatch::LiveIndex(*im.live[i]) = int(i);
  // Holds the dead objects until the object list is consistent again, so their destructors do not
  // run in the middle of the walk over it.
  std::vector<std::unique_ptr<SceneObject>> dead;
  for (auto& o : im.objects) {
    if (o->destroyed()) {
      dead.push_back(std::move(o));
      continue;
    }
    auto& comps = LifecycleDispatch::Components(*o);
    // A surviving object may have lost single components; those are freed here.
    std::erase_if(comps, [](const std::unique_ptr<Component>& c) { return c->destroyed(); });
  }
  std::erase(im.objects, nullptr);
  dead.clear();  // frees the memory of everything destroyed this frame
}

// ---- objects -------------------------------------------------------------------------------------

SceneObject* Engine::NewObject(const std::string& name, bool inert) {
  std::unique_ptr<SceneObject> o(LifecycleDispatch::NewObject());
  o->name = name;
  LifecycleDispatch::Inert(*o) = inert;
  LifecycleDispatch::SceneOf(*o) = scene_.get();
  // The transform is a component like any other, but it exists before anything can see it.
  auto t = std::unique_ptr<Component>(new Transform());
  t->frameHooks_ = Component::FrameHooksOf<Transform>();
  Transform* tp = static_cast<Transform*>(t.get());
  LifecycleDispatch::SetOwner(*tp, *o);
  LifecycleDispatch::Components(*o).push_back(std::move(t));
  LifecycleDispatch::SetTransform(*o, tp);
  SceneObject* raw = o.get();
  impl_->objects.push_back(std::move(o));
  return raw;
}

SceneObject* Engine::CreateObject(std::string name, Transform* parent) {
  SceneObject* o = NewObject(name, false);
  if (parent) o->transform().SetParent(parent, false);
  // A child belongs to its parent's scene, which need not be the current one, for example under a
  // persistent object.
  if (parent) LifecycleDispatch::SceneOf(*o) = parent->object().scene();
  impl_->Register(o->transform());
  return o;
}

void Engine::ComponentAdded(Component& c) {
  // Components on an inert object get no hooks and no place in the live list, which also hides
  // them from lookups by type.
  if (LifecycleDispatch::Inert(c.object())) return;
  impl_->Register(c);
  Handle<Component> h(&c);
  impl_->RunCreate(c);
  // The create hook may destroy its own component. The handle is then empty, and enabling is
  // skipped.
  if (h) impl_->RunEnable(c);
}

Component* Engine::AddComponentByName(SceneObject& o, std::string_view type) {
  const TypeInfo* t = Registry::Find(type);
  if (!t || !t->create) {
    Log::Line("Unknown component type " + std::string(type));
    return nullptr;
  }
  return t->create(o);
}

void Engine::Destroy(Object* target, float delaySeconds) {
  if (!target || target->destroyed()) return;
  // Only queued: the target stays usable for the rest of the frame, and EndOfFrame destroys it
  // once due. A negative delay counts as zero.
  impl_->destroyQueue.push_back({Handle<Object>(target), Time::timeAsDouble() + std::max(0.0f, delaySeconds)});
}

namespace {
void CollectSubtree(SceneObject& o, std::vector<SceneObject*>& out) {
  out.push_back(&o);
  for (Transform* c : o.transform().children()) CollectSubtree(c->object(), out);
}
}  // namespace

// Runs the closing hooks at once and marks the target destroyed, but frees nothing, so code
// further up the stack can still ask destroyed(). For an object, the whole subtree goes with it.
void Engine::DestroyImmediate(Object* target) {
  if (!target || target->destroyed()) return;
  Impl& im = *impl_;
  if (auto* c = dynamic_cast<Component*>(target)) {
    if (dynamic_cast<Transform*>(c)) {
      Log::Line("A Transform cannot be destroyed on its own; destroy its object instead");
      return;
    }
    Handle<Component> h(c);
    im.RunDisable(*c);
    im.StopRoutinesOf(*c);
    if (h) LifecycleDispatch::Destroyed(*c);
    // A hook may have destroyed the component itself; that nested call has then already done the
    // bookkeeping below.
    if (c->destroyed()) return;
    int& index = LifecycleDispatch::LiveIndex(*c);
    // Blanked instead of erased, because a hook walk in progress relies on the positions of the
    // other entries.
    if (index >= 0 && size_t(index) < im.live.size() && im.live[index] == c) im.live[index] = nullptr;
    ++im.liveGeneration;
    LifecycleDispatch::Release(*c);
    im.objectsRemoved = true;
    return;
  }
  auto* o = dynamic_cast<SceneObject*>(target);
  if (!o) return;
  std::vector<SceneObject*> subtree;
  CollectSubtree(*o, subtree);
  // Handles, not pointers: a hook of one component may destroy another in the same subtree, which
  // the loops below then skip.
  std::vector<Handle<Component>> comps;
  for (SceneObject* so : subtree)
    for (auto& c : LifecycleDispatch::Components(*so)) comps.emplace_back(c.get());
  // Two rounds on purpose. The whole subtree is disabled and its routines stopped before the first
  // destroy hook runs, so those hooks meet no sibling that is still active.
  for (auto& h : comps)
    if (Component* c = h.get()) {
      im.RunDisable(*c);
      im.StopRoutinesOf(*c);
    }
  for (auto& h : comps)
    if (Component* c = h.get()) LifecycleDispatch::Destroyed(*c);
  if (o->destroyed()) return;
  // Only the top of the subtree is cut from its parent; the links further down disappear together
  // with the objects.
  LifecycleDispatch::Detach(o->transform());
  for (SceneObject* so : subtree) {
    for (auto& c : LifecycleDispatch::Components(*so)) {
      int& index = LifecycleDispatch::LiveIndex(*c);
      if (index >= 0 && size_t(index) < im.live.size() && im.live[index] == c.get()) im.live[index] = nullptr;
      LifecycleDispatch::Release(*c);
    }
    ++im.liveGeneration;
    LifecycleDispatch::Release(*so);
  }
  im.objectsRemoved = true;
}

void Engine::MarkPersistent(SceneObject& o) {
  // A persistent object has to be a root, otherwise it would go down with its parent when that is
  // destroyed.
  if (o.transform().parent()) o.transform().SetParent(nullptr, true);
  LifecycleDispatch::Persistent(o) = true;
  std::vector<SceneObject*> subtree;
  CollectSubtree(o, subtree);
  for (SceneObject* so : subtree) LifecycleDispatch::SceneOf(*so) = &impl_->persistentScene;
}

// ---- lookups -------------------------------------------------------------------------------------

void Engine::ForEachComponent(const std::function<void(Component*)>& fn) const {
  // Walks by index because fn may add components, which would invalidate iterators. Ones appended
  // during the walk are visited too.
  for (size_t i = 0; i < impl_->live.size(); ++i) {
    Component* c = impl_->live[i];
    if (c && !c->destroyed() && !LifecycleDispatch::Inert(c->object())) fn(c);
  }
}

const std::vector<Component*>& Engine::ComponentsMatching(std::type_index key, ComponentMatch match) const {
  Impl::TypeList& list = impl_->byType[key];
  // The result is reused until a component is added, destroyed or compacted away. The reference
  // points into this cache, so a later lookup of the same type may rewrite it; copy the list
  // before creating or destroying while walking it. One key must go with one match function.
  if (list.generation != impl_->liveGeneration) {
    list.components.clear();
    ForEachComponent([&](Component* c) {
      if (match(c)) list.components.push_back(c);
    });
    list.generation = impl_->liveGeneration;
  }
  return list.components;
}

Component* Engine::FindComponentByTypeName(std::string_view type, bool includeInactive) const {
  const TypeInfo* t = Registry::Find(type);
  if (!t) return nullptr;
  Component* found = nullptr;
  ForEachComponent([&](Component* c) {
    if (found || (!includeInactive && !c->isActiveAndEnabled())) return;
    // Compares the exact dynamic type, so a class derived from the named one is not found. The
    // first match in the live list wins.
    if (std::type_index(typeid(*c)) == t->type) found = c;
  });
  return found;
}

SceneObject* Engine::FindWithTag(std::string_view tag) const {
  for (auto& o : impl_->objects)
    if (o && !o->destroyed() && !LifecycleDispatch::Inert(*o) && o->tag() == tag && o->activeInHierarchy())
      return o.get();
  return nullptr;
}

std::vector<SceneObject*> Engine::FindAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (auto& o : impl_->objects)
    if (o && !o->destroyed() && !LifecycleDispatch::Inert(*o) && o->tag() == tag && o->activeInHierarchy())
      out.push_back(o.get());
  return out;
}

std::vector<SceneObject*> Engine::roots() const {
  std::vector<SceneObject*> out;
  for (auto& o : impl_->objects)
    if (o && !o->destroyed() && !LifecycleDispatch::Inert(*o) && !o->transform().parent()) out.push_back(o.get());
  return out;
}

std::vector<SceneObject*> Scene::roots() const {
  std::vector<SceneObject*> out;
  for (SceneObject* o : Engine::Current().roots())
    if (o->scene() == this) out.push_back(o);
  return out;
}

SceneObject* Engine::FindByPath(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (SceneObject* r : roots()) {
    // Names need not be unique. For "car/wheel", a first root "car" without a "wheel" is passed
    // over and the next root of that name is tried.
    if (r->name != first) continue;
    if (slash == std::string_view::npos) return r;
    if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->object();
  }
  return nullptr;
}

// Inert objects count here, although the lookups above skip them.
size_t Engine::liveObjectCount() const {
  size_t n = 0;
  for (auto& o : impl_->objects)
    if (o && !o->destroyed()) ++n;
  return n;
}

Engine::Counts Engine::counts() const {
  Counts c;
  c.objects = liveObjectCount();
  for (Component* comp : impl_->live)
    if (comp && !comp->destroyed()) ++c.components;
  c.routines = impl_->routines.size();
  c.delayedCalls = impl_->delayed.size();
  c.pendingDestroys = impl_->destroyQueue.size();
  return c;
}

bool Engine::RequestScreenshot(const std::string& path, std::string& error) {
  for (auto& s : systems_)
    if (s->RequestScreenshot(path, error)) return true;
  // The first system that accepts ends the search. An error written by a system that declined is
  // kept; the general text only fills in when nothing was written.
  if (error.empty()) error = "no renderer";
  return false;
}

// ---- messages and operations ----------------------------------------------------------------------

void Engine::SendMessage(SceneObject& target, std::string_view name, const Value& argument) {
  // Taken as handles beforehand, since a message handler may add components to the target or
  // destroy some of them.
  std::vector<Handle<Component>> comps;
  for (auto& c : LifecycleDispatch::Components(target)) comps.emplace_back(c.get());
  for (auto& h : comps) {
    Component* c = h.get();
    if (!c) continue;
    const TypeInfo* t = Registry::Of(*c);
    const MessageInfo* m = t ? t->message(name) : nullptr;
    if (m) Guarded(m->name.c_str(), c, [&] { m->call(*c, argument); });
  }
}

bool Engine::CallOperation(Component& c, std::string_view operation, std::optional<int> arg, std::string* error) {
  const TypeInfo* t = Registry::Of(c);
  const OperationInfo* op = t ? t->operation(operation) : nullptr;
  if (!op) {
    std::string msg = c.typeName() + " has no operation " + std::string(operation);
    if (error) *error = msg;
    else Log::Line(msg);
    return false;
  }
  // An operation called without an argument receives 0. True means that it was found and called,
  // even if it threw, because Guarded logs the exception and does not pass it on.
  int a = arg.value_or(0);
  Guarded(op->name.c_str(), &c, [&] { op->call(c, a); });
  return true;
}

void Engine::Invoke(const Binding& binding) {
  Object* target = binding.target.get();
  auto* o = dynamic_cast<SceneObject*>(target);
  if (!o) {
    // The target may be an object or any component on it. Either way the named component is looked
    // up on the object, so the target need not be the component that gets called.
    if (auto* c = dynamic_cast<Component*>(target)) o = &c->object();
  }
  if (!o) {
    Log::Line("Binding to " + binding.component + "." + binding.method + " has no target");
    return;
  }
  Component* c = o->FindComponentByName(binding.component);
  if (!c) {
    Log::Line("Binding: no " + binding.component + " on " + o->path());
    return;
  }
  CallOperation(*c, binding.method, binding.arg);
}

}  // namespace engine
