/*
 * Turns explosion messages into typed handler calls and implements two one-shot reactions to them.
 * A message arrives as an engine::Value, which Unpack converts to the vector its handler takes; if
 * that fails, the handler is not called. Both reactions act on the plain hit and keep a done flag,
 * so later hits neither restart nor shorten the delay begun by the first.
 */
#include "game/effects/explosion_reactions.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"

namespace Fulmina {

namespace {
template <class V>
bool Unpack(const engine::Value& v, V& out, const char* message) {
  std::string err;
  if (engine::FieldTraits<V>::FromValue(v, out, err)) return true;
  engine::Log::Line(std::string(message) + ": expected the explosion's position: " + err);
  return false;
}
}  // namespace

void IExplosionReactive::ExplosionHitMessage(const engine::Value& v) {
  engine::Vec3 p;
  if (Unpack(v, p, "OnExplosionHit")) OnExplosionHit(p);
}

void IExplosionReactive::ExplosionForceHitMessage(const engine::Value& v) {
  engine::Vec4 p;
  if (Unpack(v, p, "OnExplosionForceHit")) OnExplosionForceHit(p);
}

void IExplosionReactive::CriticalExplosionHitMessage(const engine::Value& v) {
  engine::Vec3 p;
  if (Unpack(v, p, "OnCriticalExplosionHit")) OnCriticalExplosionHit(p);
}

// ---- DestroyOnExplosion ----

void DestroyOnExplosion::Reflect(engine::TypeBuilder<DestroyOnExplosion>& t) {
  t.field("delay", &DestroyOnExplosion::delay).field("done", &DestroyOnExplosion::done);
  ReflectReactive(t);
}

void DestroyOnExplosion::OnExplosionHit(engine::Vec3) {
  if (done) return;  // the first explosion decides when
  engine::Destroy(&object(), delay);
  done = true;
}

// ---- SpawnOnExplosion ----

void SpawnOnExplosion::Reflect(engine::TypeBuilder<SpawnOnExplosion>& t) {
  t.field("objectToSpawn", &SpawnOnExplosion::objectToSpawn)
      .field("delay", &SpawnOnExplosion::delay)
      .field("done", &SpawnOnExplosion::done);
  ReflectReactive(t);
}

void SpawnOnExplosion::OnExplosionHit(engine::Vec3) {
  if (done) return;
  StartRoutine("Timer", Timer());
  done = true;
}

// The delay is read when the wait begins, but the template, position and rotation only after it,
// so an object that moved meanwhile spawns its replacement at the new place. With no objectToSpawn
// nothing is cloned, yet the component still removes itself.
engine::Routine SpawnOnExplosion::Timer() {
  co_await engine::WaitForSeconds{delay};
  if (objectToSpawn) engine::Instantiate(*objectToSpawn, transform().position(), transform().rotation());
  engine::Destroy(this);
}

}  // namespace Fulmina
