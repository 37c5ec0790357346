#pragma once
// An expanding ring around a detonation, drawn by the shockwave shader with the rendering
// camera's matrix. One ring mesh serves every shockwave of the run.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/mesh.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "game/effects/explosion_module.h"

namespace Fulmina {

class ExplosionShockwave : public engine::Component, public IExplosionModule {
 public:
  static void Reflect(engine::TypeBuilder<ExplosionShockwave>& t);

  std::string shockwaveShader;  // the renderer's shader; looked up by name when empty
  float duration = 0.3f;        // seconds the ring lives
  float initialRadius = 1;      // metres at detonation
  float finalRadius = 10;       // metres at the end of `duration`
  float strength = 2;           // at detonation, falling to 0
  engine::Handle<engine::SceneObject> shockwave;
  std::shared_ptr<engine::Material> material;
  float timer = 0;  // seconds since detonation

  /// The ring shared by all shockwaves; built on the first detonation.
  static std::shared_ptr<engine::Mesh> meshInstance;
  static constexpr int kRingSegments = 40;  // the most a ring is drawn with (meshInstance)
  static constexpr int kMinRingSegments = 12;

  /// The shared ring of `segments` segments, clamped to kMinRingSegments..kRingSegments and
  /// rounded up to a multiple of 4 (so that few meshes exist); kRingSegments is meshInstance.
  static std::shared_ptr<engine::Mesh> RingMesh(int segments);
  /// Segments enough for a ring `radiusPx` pixels (of the pass drawing it) in radius: its
  /// outline strays from the circle by at most a quarter of a pixel.
  static int SegmentsFor(float radiusPx);

  void OnExplode(ExplosionSystem& parent) override;
  /// What a detonation does: the ring object, its material and its scheduled end.
  void StartShockwave();
  /// Radius and strength for the current timer; a duration of 0 counts as ended.
  float CurrentRadius() const;
  float CurrentStrength() const;

 protected:
  void OnUpdate() override;

 private:
  float Progress() const;
};

/// On the ring's object: hands the rendering camera's matrix to the ring's material.
class ShockwaveInstance : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<ShockwaveInstance>& t);

 protected:
  void OnBeforeRender(engine::Camera& camera) override;
};

}  // namespace Fulmina
