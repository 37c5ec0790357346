#pragma once
// What world objects implement to react to explosions. The force module reaches them through
// messages by name ("OnExplosionHit", "OnExplosionForceHit", "OnCriticalExplosionHit"); a
// reaction type registers all three with ReflectReactive.
#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "engine/core/value.h"

namespace Fulmina {

class IExplosionReactive {
 public:
  virtual ~IExplosionReactive() = default;
  /// Inside an explosion's outer radius (on its affected layers).
  virtual void OnExplosionHit(engine::Vec3 explosionPosition) = 0;
  /// A body was pushed: the explosion's position in x, y, z and the power that reached it in w.
  virtual void OnExplosionForceHit(engine::Vec4 explosionPosition_force) = 0;
  /// Inside an explosion's critical radius (any layer); arrives before any OnExplosionHit.
  virtual void OnCriticalExplosionHit(engine::Vec3 explosionPosition) = 0;

  // Message entry points: unpack the argument (one log line if it is not a vector) and call the
  // handler above.
  void ExplosionHitMessage(const engine::Value& v);
  void ExplosionForceHitMessage(const engine::Value& v);
  void CriticalExplosionHitMessage(const engine::Value& v);
};

/// Registers the three messages for a reaction type.
template <class C>
void ReflectReactive(engine::TypeBuilder<C>& t) {
  t.message("OnExplosionHit", &IExplosionReactive::ExplosionHitMessage)
      .message("OnExplosionForceHit", &IExplosionReactive::ExplosionForceHitMessage)
      .message("OnCriticalExplosionHit", &IExplosionReactive::CriticalExplosionHitMessage);
}

}  // namespace Fulmina
