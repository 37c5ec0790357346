/*
 * Carries out the visible and audible parts of a detonation: camera shake, flying debris, a scorch
 * mark, a delayed effect, rising motion, a light flash and a distance-based sound. Each module
 * acts on its own when OnExplode is called, starting from its own transform, and shares no state
 * with the others. Work that lasts longer runs in OnUpdate, in a routine or as a delayed Destroy,
 * and it reaches other objects through handles that must be checked again on later frames. A
 * missing asset, camera or component makes a module skip its part.
 */
#include "game/effects/explosion_modules.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "game/effects/explosion_system.h"
#include "game/effects/helpers.h"

namespace Fulmina {

namespace {

constexpr float kTwoPi = 6.2831853f;

// A uniform height z with a uniform angle gives points spread evenly over the sphere, without
// crowding at the poles. r is the radius of the circle at that height: z = 0.6 gives r = 0.8.
engine::Vec3 RandomOnUnitSphere() {
  float z = engine::Random::Range(-1.0f, 1.0f);
  float phi = engine::Random::Range(0.0f, kTwoPi);
  float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

// Uniform over all rotations (Shoemake's method).
engine::Quat RandomRotation() {
  float u1 = engine::Random::value(), u2 = engine::Random::value() * kTwoPi, u3 = engine::Random::value() * kTwoPi;
  float a = std::sqrt(std::max(0.0f, 1 - u1)), b = std::sqrt(std::max(0.0f, u1));
  return glm::normalize(engine::Quat(a * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)));
}

}  // namespace

// ---- camera shake ----

void ExplosionCameraShake::Reflect(engine::TypeBuilder<ExplosionCameraShake>& t) {
  t.field("cameraShakeProperties", &ExplosionCameraShake::cameraShakeProperties);
}

void ExplosionCameraShake::OnExplode(ExplosionSystem&) {
  // Overwrites any position set on the template, since the shake weakens with the distance from
  // this point.
  cameraShakeProperties.originatingPosition = transform().position();
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;  // nobody to shake
  engine::SendMessage(cam->object(), "MakeMeShake",
                      engine::FieldTraits<CameraShakeProperties>::ToValue(cameraShakeProperties));
}

// ---- debris ----

void ExplosionDebris::Reflect(engine::TypeBuilder<ExplosionDebris>& t) {
  using D = ExplosionDebris;
  t.field("debrisList", &D::debrisList)
      .field("minDebrisToSpawn", &D::minDebrisToSpawn)
      .field("maxDebrisToSpawn", &D::maxDebrisToSpawn)
      .field("explosiveForce", &D::explosiveForce)
      .field("minLifetime", &D::minLifetime)
      .field("maxLifetime", &D::maxLifetime);
}

int ExplosionDebris::DrawCount() const {
  // A reversed or empty range means "exactly min", never a draw the wrong way round.
  if (minDebrisToSpawn >= maxDebrisToSpawn) return minDebrisToSpawn;
  // The upper end is excluded, so the default 1 and 10 draw 1 to 9 pieces.
  return engine::Random::Range(minDebrisToSpawn, maxDebrisToSpawn);
}

void ExplosionDebris::OnExplode(ExplosionSystem&) {
  int n = DrawCount();
  if (n < 1) return;
  if (debrisList.empty()) {
    engine::Log::Line("ExplosionDebris: debrisList is empty; no debris");
    return;
  }
  const engine::Vec3 centre = transform().position();
  for (int i = 0; i < n; ++i) {
    const std::shared_ptr<engine::Template>* pick = Helpers::RandomFromArray(debrisList);
    // A skipped entry still uses up one of the n turns, so fewer pieces than drawn may appear.
    if (!pick || !*pick) continue;  // an entry whose asset did not load
    // Each piece starts one unit from the centre in a random direction, which gives the force
    // below a direction to throw it in and keeps it well within the radius of 10.
    engine::SceneObject* piece = engine::Instantiate(**pick, centre + RandomOnUnitSphere(), RandomRotation());
    if (!piece) continue;
    if (auto* body = piece->GetComponent<engine::RigidBody>()) body->AddExplosionForce(explosiveForce, centre, 10);
    // Ordering the two lifetimes lets a reversed pair still give a valid range.
    float lo = std::min(minLifetime, maxLifetime), hi = std::max(minLifetime, maxLifetime);
    engine::Destroy(piece, engine::Random::Range(lo, hi));
  }
}

// ---- scorch mark ----

void ExplosionDecal::Reflect(engine::TypeBuilder<ExplosionDecal>& t) {
  using D = ExplosionDecal;
  t.field("decal", &D::decal)
      .field("fadeDuration", &D::fadeDuration)
      .field("instance", &D::instance)
      .field("initialOpacity", &D::initialOpacity)
      .field("timer", &D::timer);
}

float ExplosionDecal::CurrentOpacity() const {
  // Testing the duration first avoids a division by zero. With initialOpacity 0.8 and fadeDuration
  // 2, a timer of 0.5 gives k = 0.25 and an opacity of 0.6.
  float k = fadeDuration > 0 ? engine::Clamp01(timer / fadeDuration) : 1.0f;
  return engine::Lerp(initialOpacity, 0, k);
}

void ExplosionDecal::OnExplode(ExplosionSystem&) {
  if (!decal) return;
  engine::SceneObject* clone = engine::Instantiate(*decal, transform().position(), transform().rotation());
  if (!clone) return;
  // The opacity is read before StartFade is called below, so that CurrentOpacity starts from the
  // unfaded value.
  instance = clone->GetComponent<FulminaDecal>();
  if (!instance) engine::Log::Line("ExplosionDecal: the decal template " + decal->path + " has no FulminaDecal");
  else initialOpacity = instance->Opacity();
  timer = 0;
  // The mark outlives the explosion (1.6 to 2.4 s) by far: it fades itself, not from here.
  if (FulminaDecal* d = instance.get()) d->StartFade(fadeDuration);
  // Applies to a clone without a FulminaDecal as well, so it does not stay in the scene. A
  // negative duration counts as 0.
  engine::Destroy(clone, std::max(0.0f, fadeDuration));
}

void ExplosionDecal::OnUpdate() {
  // The handle goes empty once the mark is destroyed, and the timer stops with it.
  if (!instance) return;
  timer += engine::Time::deltaTime();
}

// ---- particle effect ----

void ExplosionFX::Reflect(engine::TypeBuilder<ExplosionFX>& t) {
  t.field("delay", &ExplosionFX::delay)
      .field("fxToSpawn", &ExplosionFX::fxToSpawn)
      .field("parent", &ExplosionFX::parent);
}

void ExplosionFX::OnExplode(ExplosionSystem&) {
  if (fxToSpawn) StartRoutine("Spawn", Spawn());
}

engine::Routine ExplosionFX::Spawn() {
  // The template is checked again after the wait because it may have been cleared meanwhile. The
  // transform is also read only then, so the effect appears where the explosion has moved to.
  co_await engine::WaitForSeconds{delay};
  if (!fxToSpawn) co_return;
  engine::SceneObject* clone = engine::Instantiate(*fxToSpawn, transform().position(), transform().rotation());
  if (clone && parent) clone->transform().SetParent(&transform());
}

// ---- rising motion ----

void ExplosionKinematics::Reflect(engine::TypeBuilder<ExplosionKinematics>& t) {
  using K = ExplosionKinematics;
  t.field("upwardsForce", &K::upwardsForce)
      .field("drag", &K::drag)
      .field("velocity", &K::velocity)
      .field("parent", &K::parent);
}

// Computed once at creation, so changing upwardsForce later has no effect. Gravity (0,-10,0) with
// upwardsForce 2 gives (0,20,0).
void ExplosionKinematics::OnCreate() { velocity = -engine::Physics::gravity() * upwardsForce; }

// Until this is set, OnUpdate returns early and the object stays where it is.
void ExplosionKinematics::OnExplode(ExplosionSystem& p) { parent = &p; }

void ExplosionKinematics::OnUpdate() {
  ExplosionSystem* p = parent.get();
  if (!p) return;
  const float dt = engine::Time::smoothDeltaTime();
  velocity *= drag;  // per frame, on purpose: the template's numbers are tuned that way
  // Subtracting gravity adds upward speed. With gravity (0,-10,0), drag 0.9 and dt 0.02, a rise of
  // 20 becomes 18 + 0.2 = 18.2; at half life the object then moves 18.2 * 0.02 * 0.5 = 0.182 this
  // frame.
  velocity -= engine::Physics::gravity() * dt;
  // NormalizedLife reads 1 for a lifetime of 0, so such an explosion does not move at all.
  float remaining = 1 - p->NormalizedLife();
  transform().SetPosition(transform().position() + velocity * dt * remaining);
}

// ---- light flash ----

void ExplosionLight::Reflect(engine::TypeBuilder<ExplosionLight>& t) {
  using L = ExplosionLight;
  t.field("lightIntensity", &L::lightIntensity)
      .field("lightFalloffTime", &L::lightFalloffTime)
      .field("lightColour", &L::lightColour)
      .field("lightRadius", &L::lightRadius)
      .field("explosionLight", &L::explosionLight);
}

void ExplosionLight::OnExplode(ExplosionSystem&) {
  engine::SceneObject* o = engine::Engine::Current().CreateObject("light", &transform());
  o->transform().SetLocalPosition(engine::Vec3(0));
  o->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
  auto* light = o->AddComponent<engine::Light>();
  light->type = engine::LightType::Point;
  light->color = lightColour;
  light->range = lightRadius;
  // Must be set before the routine starts, since Fade finds the light through this handle.
  explosionLight = light;
  StartRoutine("Fade", Fade());
}

engine::Routine ExplosionLight::Fade() {
  if (engine::Light* l = explosionLight.get()) l->intensity = lightIntensity;
  float t = 0;
  while (t < lightFalloffTime) {
    // Looked up anew each frame, as the light may have been destroyed while the routine was
    // waiting.
    engine::Light* l = explosionLight.get();
    if (!l) co_return;
    // The loop condition ensures lightFalloffTime is above 0 here. Intensity 2 and a falloff of
    // 0.2 give 1.5 at t = 0.05.
    l->intensity = engine::Lerp(lightIntensity, 0, t / lightFalloffTime);
    t += engine::Time::deltaTime();
    co_await engine::NextFrame{};
  }
  // Removes the whole "light" child, not just its component.
  if (engine::Light* l = explosionLight.get()) engine::Destroy(&l->object());
}

// ---- sound ----

void ExplosionSound::Reflect(engine::TypeBuilder<ExplosionSound>& t) {
  using S = ExplosionSound;
  t.field("soundPriority", &S::soundPriority)
      .field("volume", &S::volume)
      .field("nearSounds", &S::nearSounds)
      .field("mediumSounds", &S::mediumSounds)
      .field("farSounds", &S::farSounds)
      .field("nearSoundDistanceThreshold", &S::nearSoundDistanceThreshold)
      .field("mediumSoundDistanceThreshold", &S::mediumSoundDistanceThreshold)
      .field("farSoundDistanceThreshold", &S::farSoundDistanceThreshold);
}

// Bands are tested from near to far, so the thresholds must rise for each to be reachable. With
// the defaults, 20 metres gives 400, which is not below 100 but is below 900: medium. Exactly 30
// metres gives 900 and falls to far.
const std::vector<std::shared_ptr<engine::AudioClip>>* ExplosionSound::BandFor(float d2) const {
  auto sq = [](float x) { return x * x; };
  if (d2 < sq(nearSoundDistanceThreshold)) return &nearSounds;
  if (d2 < sq(mediumSoundDistanceThreshold)) return &mediumSounds;
  if (d2 < sq(farSoundDistanceThreshold)) return &farSounds;
  return nullptr;
}

void ExplosionSound::OnExplode(ExplosionSystem&) {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;  // no ears to measure from
  engine::Vec3 d = transform().position() - cam->transform().position();
  // The dot product is the squared distance BandFor expects, which saves a square root.
  const auto* band = BandFor(glm::dot(d, d));
  if (!band) return;  // too far to hear
  if (band->empty()) {
    engine::Log::Line("ExplosionSound: no clips for this distance");
    return;
  }
  const std::shared_ptr<engine::AudioClip>* clip = Helpers::RandomFromArray(*band);
  if (!clip || !*clip) return;
  // The AudioSource must sit on the same object as this module.
  auto* source = GetComponent<engine::AudioSource>();
  if (!source) {
    engine::Log::Line("ExplosionSound: " + object().path() + " has no AudioSource");
    return;
  }
  source->PlayOneShot(*clip, volume);
}

}  // namespace Fulmina
