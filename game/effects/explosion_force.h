#pragma once
// The physical side of an explosion: tells every collider near it that it was hit (critical
// hits first), and pushes the bodies among them, unless a wall on the world layer shields them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "game/effects/explosion_module.h"

namespace Fulmina {

/// A set of layers, as a bit per layer.
struct LayerMask {
  uint32_t value = engine::Layers::kAll;
};

enum class OcclusionType : int32_t { None = 0, Basic = 1 };

class ExplosionForce : public engine::Component, public IExplosionModule {
 public:
  static void Reflect(engine::TypeBuilder<ExplosionForce>& t);

  /// The power that reaches `target` from an explosion at `source` of power `hitPower`.
  using Occlusion = std::function<float(engine::Vec3 source, float hitPower, engine::Collider& target)>;

  OcclusionType occlusionType = OcclusionType::None;
  LayerMask affectedLayers;                     // who is hit and pushed
  float criticalRadius = 0.5f;                  // metres; any layer
  float outerRadius = 3;                        // metres
  float power = 10000;                          // explosion force at the centre, newtons
  static constexpr unsigned NumRaysToCast = 5;  // kept for scene data; the basic test casts one line
  std::vector<engine::Handle<engine::Collider>> offendingColliders;  // hit by the last detonation
  Occlusion OcclusionAlgorithm = NoOcclusion;

  /// The layer that shields bodies behind it from the force.
  static constexpr const char* kWorldLayerName = "Environment/World";

  static float NoOcclusion(engine::Vec3 source, float hitPower, engine::Collider& target);
  /// 0 when a line from `source` to the target's position meets another collider on the world
  /// layer first, else `hitPower`.
  static float BasicOcclusion(engine::Vec3 source, float hitPower, engine::Collider& target);
  /// Basic picks BasicOcclusion, None NoOcclusion; any other value keeps the current choice.
  void SelectOcclusion();

  void OnExplode(ExplosionSystem& parent) override;
};

}  // namespace Fulmina

namespace engine {
/// Masks read as a number (bits), an array of layer names, or {"except": [names]} for every
/// layer but those. Unknown names are logged and left out.
template <>
struct FieldTraits<Fulmina::LayerMask> {
  static constexpr bool plain = true;
  static bool FromValue(const Value& v, Fulmina::LayerMask& out, std::string& err);
  static Value ToValue(const Fulmina::LayerMask& m) { return Value(int64_t(m.value)); }
};
}  // namespace engine
