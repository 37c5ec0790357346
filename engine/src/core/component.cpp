/*
 * Implements what a component can do to itself: switch on and off, run routines and schedule
 * operations by name. The routines and delayed calls live in lists of the current engine, tagged
 * with a handle to their owner. Stopping and cancelling only set flags here; the engine's frame
 * later skips those entries and removes them.
 */
#include "engine/core/component.h"

#include "core/engine_impl.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed() && object_ && object_->activeInHierarchy();
}

std::string Component::typeName() const {
  const TypeInfo* t = Registry::Of(*this);
  return t ? t->name : "Component";
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled || destroyed()) return;
  enabled_ = enabled;
  // Before creation has finished only the flag changes; Engine::ComponentAdded calls RunEnable
  // itself once the create hook is through.
  if (!Engine::HasCurrent() || !created_) return;
  Engine::Impl& impl = Engine::Current().impl();
  if (enabled) impl.RunEnable(*this);
  else impl.RunDisable(*this);
}

void Component::StartRoutine(std::string name, Routine routine) {
  // Ownership of the coroutine passes to this function, which either destroys the handle or hands
  // it to the engine's list.
  Routine::Handle h = routine.release();
  if (!h) return;
  if (destroyed() || !Engine::HasCurrent()) {
    h.destroy();
    return;
  }
  Engine::Impl& impl = Engine::Current().impl();
  impl.routines.push_back({h, Handle<Component>(this), std::move(name)});
  // Runs at once up to its first wait.
  // The vector may grow while the routine runs, so keep the index, not a reference.
  size_t index = impl.routines.size() - 1;
  // While this is set, Engine::RunRoutines neither resumes nor erases the entry, so the index
  // stays valid even if a frame is run from inside the routine.
  impl.routines[index].running = true;
  h.resume();
  impl.routines[index].running = false;
  if (h.promise().error) {
    try {
      std::rethrow_exception(h.promise().error);
    } catch (const std::exception& e) {
      Log::Line(std::string(e.what()) + " in routine " + impl.routines[index].name + " of " + typeName());
    }
    impl.routines[index].stopped = true;
  }
}

void Component::StopRoutine(std::string_view name) {
  if (!Engine::HasCurrent()) return;
  // Flagged rather than destroyed, because a routine may stop itself and a coroutine must not be
  // destroyed while it is executing.
  for (auto& r : Engine::Current().impl().routines)
    if (r.owner.get() == this && r.name == name) r.stopped = true;
}

void Component::StopAllRoutines() {
  if (!Engine::HasCurrent()) return;
  for (auto& r : Engine::Current().impl().routines)
    if (r.owner.get() == this) r.stopped = true;
}

void Component::Invoke(std::string_view operation, float seconds) {
  if (!Engine::HasCurrent() || destroyed()) return;
  const TypeInfo* t = Registry::Of(*this);
  // The name is checked now, so a misspelt operation is logged at the call and not when the delay
  // runs out.
  if (!t || !t->operation(operation)) {
    Log::Line("Invoke: " + typeName() + " has no operation " + std::string(operation));
    return;
  }
  Engine::Current().impl().delayed.push_back(
      {Handle<Component>(this), std::string(operation), Time::timeAsDouble() + std::max(0.0f, seconds)});
}

void Component::CancelInvoke(std::string_view operation) {
  if (!Engine::HasCurrent()) return;
  // An empty name matches whatever this component has scheduled; IsInvoking treats it the same
  // way.
  for (auto& d : Engine::Current().impl().delayed)
    if (d.owner.get() == this && (operation.empty() || d.operation == operation)) d.cancelled = true;
}

bool Component::IsInvoking(std::string_view operation) const {
  if (!Engine::HasCurrent()) return false;
  for (auto& d : Engine::Current().impl().delayed)
    if (!d.cancelled && d.owner.get() == this && (operation.empty() || d.operation == operation)) return true;
  return false;
}

}  // namespace engine
