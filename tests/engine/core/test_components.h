/*
 * Logs the lifecycle hooks and messages a component receives, so that a test can compare the order
 * of calls with the one it expects. Recorder writes its entries through Calls(), and Take() hands
 * them over and leaves the list empty for the next check.
 */
#pragma once
// Components used by the engine tests: a recorder of lifecycle calls and a few helpers.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace testing_support {

/// Every Recorder appends "label:Hook" to one shared list.
inline std::vector<std::string>& Calls() {
  // An inline function's static is one object across all translation units and it outlives a test,
  // so entries left behind show up in the next Take().
  static std::vector<std::string> calls;
  return calls;
}

class Recorder : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<Recorder>& t) {
    t.field("label", &Recorder::label).field("count", &Recorder::count);
    t.field("other", &Recorder::other).field("peer", &Recorder::peer);
    t.operation("Bump", &Recorder::Bump).operation("Add", &Recorder::Add);
    t.message("Ping", &Recorder::Ping).message("PingWith", &Recorder::PingWith);
  }
  std::string label = "r";
  int count = 0;
  engine::Handle<engine::SceneObject> other;
  engine::Handle<Recorder> peer;
  std::function<void()> onUpdate;  // test hook, run inside OnUpdate
  std::function<void()> onCreate;

  void Bump() { ++count; }
  void Add(int n) { count += n; }
  void Ping() { Calls().push_back(label + ":Ping"); }
  // The number is cut to an int and the entry says "Ping", not "PingWith": 2.9 gives "r:Ping 2"
  // with the default label.
  void PingWith(const engine::Value& v) { Calls().push_back(label + ":Ping " + std::to_string(int(v.asNumber()))); }

 protected:
  void Note(const char* hook) { Calls().push_back(label + ":" + hook); }
  void OnCreate() override {
    // Logged before the callback runs, so entries the callback causes come after "Create".
    Note("Create");
    if (onCreate) onCreate();
  }
  void OnEnable() override { Note("Enable"); }
  void OnStart() override { Note("Start"); }
  void OnUpdate() override {
    Note("Update");
    if (onUpdate) onUpdate();
  }
  void OnLateUpdate() override { Note("LateUpdate"); }
  void OnPhysicsStep() override { Note("PhysicsStep"); }
  void OnDisable() override { Note("Disable"); }
  void OnDestroy() override { Note("Destroy"); }
};

inline void RegisterTestTypes() { engine::Registry::Add<Recorder>("Recorder"); }

/// Takes the calls recorded so far.
inline std::vector<std::string> Take() {
  std::vector<std::string> out;
  out.swap(Calls());
  return out;
}

}  // namespace testing_support
