#pragma once
// The physics world: an engine system that steps the simulation once per fixed step, keeps the
// bodies and Transforms in agreement and delivers collision and trigger notifications.
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace engine {

struct PhysicsWorldImpl;

/// Bytes in the physics library's scalar: 8, we build on its double-precision flavour.
int PhysicsScalarBytes();

/// Add it to an engine with `engine.AddSystem<PhysicsWorld>()`. Each OnPhysicsStep(dt) is exactly
/// one simulation step of dt (no sub-steps), so a run with the fixed frame time repeats bit for
/// bit. Bodies with wheels never sleep; other dynamic bodies may fall asleep when at rest and are
/// woken by forces, velocity changes, moves and contacts.
class PhysicsWorld final : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  Vec3 gravity() const;
  void SetGravity(Vec3 g);

  void OnPhysicsStep(float dt) override;
  /// Reads the scene's "physics" section: {"gravity": [x, y, z]}.
  bool OnSceneSection(const std::string& key, const Value& section) override;

  /// Brings Bullet in line with the scene (new or changed colliders and bodies, moved
  /// Transforms). Steps and queries do this themselves.
  void Sync();
  /// Steps taken so far.
  int64_t stepCount() const;
  /// Bodies and colliders in the simulation now (leak checks: it returns to its start once
  /// what was spawned is gone).
  int collisionObjectCount() const;

  PhysicsWorldImpl& impl() { return *impl_; }

 private:
  std::shared_ptr<PhysicsWorldImpl> impl_;
};

}  // namespace engine
