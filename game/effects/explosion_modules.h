#pragma once
// The explosion's modules: each does one part of a detonation when its ExplosionSystem goes off,
// set up on the explosion template. The force module lives in explosion_force.h and the
// shockwave in explosion_shockwave.h.
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/render/camera.h"
#include "game/effects/camera_shake_properties.h"
#include "game/effects/explosion_module.h"
#include "game/effects/fulmina_decal.h"

namespace Fulmina {

class ExplosionSystem;

/// Shakes the main camera (through its "MakeMeShake" handler), from the module's position.
class ExplosionCameraShake : public engine::Component, public IExplosionModule {
 public:
  static void Reflect(engine::TypeBuilder<ExplosionCameraShake>& t);
  CameraShakeProperties cameraShakeProperties;
  void OnExplode(ExplosionSystem& parent) override;
};

/// Throws a random number of debris pieces (rigid-body templates) out of the explosion.
class ExplosionDebris : public engine::Component, public IExplosionModule {
 public:
  static void Reflect(engine::TypeBuilder<ExplosionDebris>& t);
  std::vector<std::shared_ptr<engine::Template>> debrisList;
  int minDebrisToSpawn = 1;
  int maxDebrisToSpawn = 10;  // excluded from the draw
  float explosiveForce = 1000;
  float minLifetime = 1;  // seconds
  float maxLifetime = 5;  // seconds

  /// How many pieces a detonation throws: uniform in [min, max). A range with min >= max gives
  /// exactly min; fewer than 1 throws nothing.
  int DrawCount() const;
  void OnExplode(ExplosionSystem& parent) override;
};

/// Leaves a scorch mark that fades out over `fadeDuration` (the mark fades itself, also after
/// the explosion has ended).
class ExplosionDecal : public engine::Component, public IExplosionModule {
 public:
  static void Reflect(engine::TypeBuilder<ExplosionDecal>& t);
  std::shared_ptr<engine::Template> decal;  // a FulminaDecal template; may be empty
  float fadeDuration = 2;                   // seconds
  engine::Handle<FulminaDecal> instance;
  float initialOpacity = 0;
  float timer = 0;  // seconds since detonation

  /// lerp(initialOpacity, 0, timer / fadeDuration); a duration of 0 counts as faded.
  float CurrentOpacity() const;
  void OnExplode(ExplosionSystem& parent) override;

 protected:
  void OnUpdate() override;
};

/// Spawns a particle effect after `delay`, optionally as a child of the explosion.
class ExplosionFX : public engine::Component, public IExplosionModule {
 public:
  static void Reflect(engine::TypeBuilder<ExplosionFX>& t);
  float delay = 0;                              // seconds
  std::shared_ptr<engine::Template> fxToSpawn;  // a particle-system template; may be empty
  bool parent = false;                          // parented clones end with the explosion; the others are left running
  void OnExplode(ExplosionSystem& parent) override;

 private:
  engine::Routine Spawn();
};

/// Lifts the explosion object: a start velocity against gravity, damped each frame, fading out
/// with the explosion's life.
class ExplosionKinematics : public engine::Component, public IExplosionModule {
 public:
  static void Reflect(engine::TypeBuilder<ExplosionKinematics>& t);
  float upwardsForce = 0;  // start velocity in units of gravity
  float drag = 1;          // velocity factor per frame
  engine::Vec3 velocity{0};
  engine::Handle<ExplosionSystem> parent;
  void OnExplode(ExplosionSystem& parent) override;

 protected:
  void OnCreate() override;
  void OnUpdate() override;
};

/// A point-light flash on a child named "light", fading to nothing over `lightFalloffTime`.
class ExplosionLight : public engine::Component, public IExplosionModule {
 public:
  static void Reflect(engine::TypeBuilder<ExplosionLight>& t);
  float lightIntensity = 2;
  float lightFalloffTime = 0.2f;  // seconds
  engine::Color lightColour = engine::Color::White();
  float lightRadius = 5;  // metres
  engine::Handle<engine::Light> explosionLight;
  void OnExplode(ExplosionSystem& parent) override;

 private:
  engine::Routine Fade();
};

/// A boom chosen by the main camera's distance: near, medium or far, or nothing beyond far.
class ExplosionSound : public engine::Component, public IExplosionModule {
 public:
  static void Reflect(engine::TypeBuilder<ExplosionSound>& t);
  int soundPriority = 1;  // kept for scene data; the mixer has no priorities
  float volume = 1;
  std::vector<std::shared_ptr<engine::AudioClip>> nearSounds, mediumSounds, farSounds;
  float nearSoundDistanceThreshold = 10;    // metres
  float mediumSoundDistanceThreshold = 30;  // metres
  float farSoundDistanceThreshold = 60;     // metres

  /// The band for a squared distance, compared strictly: nullptr beyond the far threshold.
  /// A band's empty array does not fall through to the next one.
  const std::vector<std::shared_ptr<engine::AudioClip>>* BandFor(float squaredDistance) const;
  void OnExplode(ExplosionSystem& parent) override;
};

}  // namespace Fulmina
